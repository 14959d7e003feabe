// The operation's own record comes after the Scenario part of saved games and e-mail turns: any
// bytes must be refused with the stream's error set and the operation as it was, or read into an
// operation that writes again and reads its own writing back to the same bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "battle/Operation.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "fuzz/FuzzFiles.h"

namespace {
bool ReadOwn(const std::string& path, Operation& operation)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    const bool read = operation.ReadOwnPart(in);
    FuzzCheck(read != in.HasError());
    in.Close();
    return read;
}

bool WriteOwn(const std::string& path, Operation& operation)
{
    FileStream out;
    if (!out.OpenPath(path.c_str(), true, 0))
        return false;
    operation.WriteOwnPart(out);
    out.Close();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = PrivateFuzzPath("operation-in");
    static const std::string output = PrivateFuzzPath("operation-out");
    static const std::string again = PrivateFuzzPath("operation-again");
    if (!WriteFuzzFile(input, data, size))
        return 0;
    Operation operation;
    operation.advance = 7;
    operation.tally[kAlliedSide][3] = 11;
    if (!ReadOwn(input, operation)) {
        // A refused record leaves what was there.
        FuzzCheck(operation.advance == 7 && operation.tally[kAlliedSide][3] == 11 &&
                  operation.Objectives().Count() == 0);
    } else if (WriteOwn(output, operation)) {
        Operation copy;
        FuzzCheck(ReadOwn(output, copy));
        FuzzCheck(copy.Objectives().Count() == operation.Objectives().Count());
        if (WriteOwn(again, copy))
            FuzzCheck(ReadFuzzFile(output) == ReadFuzzFile(again));
        ::unlink(again.c_str());
    }
    ::unlink(output.c_str());
    ::unlink(input.c_str());
    return 0;
}
