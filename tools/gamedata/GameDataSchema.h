#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The game-data schema as read from data/schema.txt: for each of the fourteen tables its record
// size, its minimum row count and every field's place, type and default.
enum class FieldType { U8, I8, U16, I16, U32, I32, F32, Text };

struct FieldDef {
    int offset = 0;
    FieldType type = FieldType::U8;
    int size = 1;   // bytes of one element (the whole text for Text)
    int count = 1;  // elements; 1 for a scalar
    int stride = 1; // bytes from one element to the next
    bool isArray = false;
    std::string name;
    std::string defaultValue;
    std::string meaning;
    std::string readBy;
    std::string decision;

    // First byte after the last element.
    int End() const { return offset + (count - 1) * stride + size; }
    bool Interleaved() const { return isArray && stride != size; }
};

struct TableDef {
    int chunk = 0; // 1-based position in the block
    std::string source;
    std::string global;
    std::string record;
    int recordSize = 0;
    int minRows = 0;
    int noneRow = -1;
    std::vector<FieldDef> fields;

    const FieldDef* FindField(const std::string& name) const;
};

struct GameDataSchema {
    std::vector<TableDef> tables; // in chunk order

    const TableDef* FindTable(const std::string& global) const;
};

// Parses the schema text. Refuses fields that overlap, leave the record, sit unaligned for their
// type, or tables that are missing or out of order; error names the line.
bool ParseGameDataSchema(const std::string& text, GameDataSchema& schema, std::string& error);

const char* FieldTypeName(FieldType type);
