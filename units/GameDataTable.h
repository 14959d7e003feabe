#pragma once
#include <cstdint>
#include <cstring>

#include "units/GameDataRecords.h"

// One game-data table: the records of one unpacked chunk, read in place. Every lookup with an
// index that came from a unit, a file or a peer goes through Find or Row, which never read outside
// the table: Row answers the table's none row (or a record of defaults) for a bad index.
template <class Record> class GameDataTable {
  public:
    int32_t Count() const { return count_; }
    bool Contains(int64_t index) const { return index >= 0 && index < count_; }
    bool IsLoaded() const { return rows_ != nullptr; }

    const Record* Find(int64_t index) const { return Contains(index) ? &rows_[index] : nullptr; }
    // Written after loading: the per-battle bytes, and the armour of the reference vehicle row,
    // which the armour rating tries plate by plate and leaves at its last trial.
    Record* FindMutable(int64_t index) { return Contains(index) ? &rows_[index] : nullptr; }

    const Record& Row(int64_t index) const
    {
        if (Contains(index))
            return rows_[index];
        if (Contains(Record::kNoneRow))
            return rows_[Record::kNoneRow];
        return Defaults();
    }

    const Record* begin() const { return rows_; }
    const Record* end() const { return rows_ + count_; }

    // Takes a block of count records made with new uint8_t[]; the table owns it from now on.
    void Adopt(uint8_t* block, int32_t count)
    {
        Release();
        block_ = block;
        rows_ = reinterpret_cast<Record*>(block);
        count_ = count;
    }
    void Release()
    {
        delete[] block_;
        block_ = nullptr;
        rows_ = nullptr;
        count_ = 0;
    }

    // A record of the schema's defaults, for tables without a none row.
    static const Record& Defaults()
    {
        static const Record defaults = [] {
            Record r;
            std::memcpy(static_cast<void*>(&r), DefaultBytes<Record>(), sizeof r);
            return r;
        }();
        return defaults;
    }

  private:
    uint8_t* block_ = nullptr;
    Record* rows_ = nullptr;
    int32_t count_ = 0;
};
