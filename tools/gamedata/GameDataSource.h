#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/GameDataSchema.h"

// One table's readable source: a CSV file whose first column is the row id and whose other columns
// are field names of the schema. Arrays are written as space-separated values in one cell.
struct SourceRow {
    int id = 0;
    int line = 0;
    std::vector<std::string> cells; // one per column after the id
};

struct SourceTable {
    std::vector<std::string> columns; // field names, without the id column
    std::vector<SourceRow> rows;
};

bool ParseSourceCsv(const std::string& text, SourceTable& table, std::string& error);

// A table turned into its record bytes, with the rows the source listed.
struct TableData {
    const TableDef* def = nullptr;
    int rowCount = 0;
    std::vector<uint8_t> bytes;
    std::vector<bool> listed;
    std::vector<std::string> labels; // the label column, not packed
    std::vector<bool> hasColumn;     // per field of the schema: the source has a column for it
    std::vector<uint8_t> defaults;   // one record of every field's default

    std::string Label(int row) const { return row >= 0 && row < rowCount ? labels[row] : std::string(); }

    bool Listed(int row) const { return row >= 0 && row < rowCount && listed[row]; }
    // Element e of a numeric field of a row, read back from the bytes.
    double Number(int row, const FieldDef& field, int element = 0) const;
    double Number(int row, const std::string& field, int element = 0) const;
    std::string Text(int row, const std::string& field) const;
};

// Builds the record bytes: rows = the larger of the schema's minimum and the highest id + 1; rows
// and cells the source leaves out take the defaults. Refuses unknown columns, duplicate ids,
// values outside their type's range and text without room for its terminator.
bool BuildTableData(const TableDef& def, const SourceTable& source, TableData& data, std::string& error);

// A field of a table that no listed row sets apart from its schema default: the source has no
// column for it, or its column holds the default (or nothing) in every row.
struct DefaultField {
    const FieldDef* field = nullptr;
    bool hasColumn = false;
};
std::vector<DefaultField> FieldsAtTheirDefault(const TableData& table);

// Every table of the schema, read from dataDir.
// The tables point into the schema, so a set is moved, never copied.
struct GameDataSet {
    GameDataSet() = default;
    GameDataSet(GameDataSet&&) = default;
    GameDataSet& operator=(GameDataSet&&) = default;
    GameDataSet(const GameDataSet&) = delete;
    GameDataSet& operator=(const GameDataSet&) = delete;

    GameDataSchema schema;
    std::vector<TableData> tables;

    const TableData* Find(const std::string& global) const;
};

bool LoadGameDataSet(const std::string& dataDir, GameDataSet& set, std::string& error);
// The same from texts already in memory: the schema and one CSV text per table in chunk order.
bool BuildGameDataSet(const std::string& schemaText, const std::vector<std::string>& sources,
                      GameDataSet& set, std::string& error);

// The decompressed block: per table a big-endian byte count and the records.
std::vector<uint8_t> BuildChunkStream(const GameDataSet& set);
