#include "framework/FileProblems.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "framework/PString.h"

namespace {

constexpr int kTextTitle = 1;

std::set<std::pair<int, std::string>>& Reported()
{
    static std::set<std::pair<int, std::string>> reported;
    return reported;
}

int gReportCount = 0;

} // namespace

bool ReportFileProblem(int textId, const std::string& path, int error, int reasonTextId)
{
    if (!Reported().insert({textId, path}).second)
        return false;
    ++gReportCount;
    PString255 title;
    title.LoadResource(kTextTitle);
    PString255 text;
    text.LoadResource(textId);
    if (reasonTextId != 0) {
        PString255 reason;
        reason.LoadResource(reasonTextId);
        std::fprintf(stderr, "%s: %s %s (%s)\n", title.CString(), text.CString(), path.c_str(),
                     reason.CString());
    } else if (error != 0)
        std::fprintf(stderr, "%s: %s %s (%s)\n", title.CString(), text.CString(), path.c_str(),
                     std::strerror(error));
    else
        std::fprintf(stderr, "%s: %s %s\n", title.CString(), text.CString(), path.c_str());
    return true;
}

int FileProblemsReported()
{
    return gReportCount;
}
