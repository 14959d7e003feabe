#include "units/KillTally.h"

#include "framework/FileStream.h"
#include "framework/PointerList.h"

void KillTallyEntry::Read(FileStream& stream)
{
    code = stream.ReadUInt16();
    count = stream.ReadUInt8();
}

void KillTallyEntry::Write(FileStream& stream)
{
    stream.WriteUInt16(code);
    stream.WriteUInt8(count);
}

KillTally::~KillTally()
{
    DeleteAndNull(entries_);
}

void KillTally::Clear()
{
    first = second = 0;
    small[0] = small[1] = small[2] = 0;
    DeleteAndNull(entries_);
}

bool KillTally::HasAny() const
{
    return first || second || small[0] || small[1] || small[2] || EntryCount() > 0;
}

int KillTally::EntryCount() const
{
    return entries_ ? entries_->Count() : 0;
}

KillTallyEntry* KillTally::EntryAt(int index) const
{
    return entries_ ? static_cast<KillTallyEntry*>(entries_->GetAt(index)) : nullptr;
}

void KillTally::Write(FileStream& stream)
{
    stream.WriteUInt16(first);
    stream.WriteUInt16(second);
    for (uint8_t value : small)
        stream.WriteUInt8(value);
    stream.WriteUInt8(entries_ ? 1 : 0);
    if (entries_)
        entries_->Write(stream);
}

void KillTally::Read(FileStream& stream)
{
    DeleteAndNull(entries_);
    first = stream.ReadUInt16();
    second = stream.ReadUInt16();
    for (uint8_t& value : small)
        value = stream.ReadUInt8();
    if (stream.ReadUInt8() == 0)
        return;
    entries_ = new PointerList;
    entries_->Initialize();
    // The tally always owns its entries, whatever the stored flag says, so none can leak.
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    // Each entry takes three bytes; a count the file cannot hold, or more entries than there are
    // codes, is damage, not a tally.
    if (count > kMaxEntries || uint64_t(count) * 3 > stream.GetRemaining()) {
        stream.SetError();
        return;
    }
    for (uint32_t i = 0; i < count && !stream.HasError(); ++i) {
        auto* entry = new KillTallyEntry;
        entry->Read(stream);
        entries_->Append(entry);
    }
}

void KillTally::AddEntry(uint16_t code)
{
    if (!entries_) {
        entries_ = new PointerList;
        entries_->Initialize();
    }
    for (int i = 0; i < entries_->Count(); ++i) {
        auto* entry = static_cast<KillTallyEntry*>(entries_->GetAt(i));
        if (entry->code == code) {
            ++entry->count;
            return;
        }
    }
    entries_->Append(new KillTallyEntry(code, 1));
}

void KillTally::Add(const KillTally& other)
{
    first = static_cast<uint16_t>(first + other.first);
    second = static_cast<uint16_t>(second + other.second);
    for (int i = 0; i < 3; ++i)
        small[i] = static_cast<uint8_t>(small[i] + other.small[i]);
    for (int i = 0; i < other.EntryCount(); ++i) {
        const KillTallyEntry* entry = other.EntryAt(i);
        for (int n = 0; n < entry->count; ++n)
            AddEntry(entry->code);
    }
}
