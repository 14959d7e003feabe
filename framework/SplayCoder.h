#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Adaptive prefix code over 257 symbols (the bytes and an end symbol): after each symbol its leaf
// is semi-splayed toward the root of the code tree, so frequent bytes get short codes. Both sides
// start every file from the same complete tree. With the raw head, the first bytes of a file (up
// to kSplayRawHeadSize) stand uncoded in front of the code so that a reader can look at a file's
// type and summary without decoding it.

constexpr size_t kSplayRawHeadSize = 1024;

// Receives coded or decoded bytes; answering false stops the coder with a failure.
using SplaySink = bool (*)(void* context, const uint8_t* bytes, size_t count);

// The code tree shared by the two directions: node 1 is the root, 1..256 are internal nodes and
// 257..513 the leaves (symbol s is leaf s + 257).
class SplayTree {
  public:
    static constexpr int kRoot = 1;
    static constexpr int kEndSymbol = 256;
    static constexpr int kFirstLeaf = 257;
    static constexpr int kLastNode = 513;

    SplayTree() { Reset(); }
    // The complete binary tree every file starts from.
    void Reset();
    // Moves the symbol's leaf halfway toward the root along its path.
    void Splay(int symbol);

    uint16_t up[kLastNode + 1];
    uint16_t left[kFirstLeaf];
    uint16_t right[kFirstLeaf];
};

class SplayEncoder {
  public:
    SplayEncoder(SplaySink sink, void* context) : sink_(sink), context_(context) {}

    // Starts a new file.
    void Begin(bool rawHead);
    // Codes the next bytes of the file; false when the sink failed.
    bool Put(const uint8_t* bytes, size_t count);
    // Codes the end symbol and writes the last partial byte. A file that received no byte at all
    // produces no output, not even the end symbol.
    bool Finish();

  private:
    static constexpr size_t kOutputSize = 1024;

    bool PutSymbol(int symbol);
    bool EmitBit(unsigned bit);
    bool FlushOutput();

    SplaySink sink_;
    void* context_;
    SplayTree tree_;
    size_t rawLeft_ = 0;
    bool anyInput_ = false;
    bool failed_ = false;
    unsigned bits_ = 0; // the bits of the byte being built, most significant first
    int freeBits_ = 8;  // positions still free in it
    size_t outputUsed_ = 0;
    uint8_t output_[kOutputSize];
};

class SplayDecoder {
  public:
    SplayDecoder(SplaySink sink, void* context) : sink_(sink), context_(context) {}

    // Starts a new file.
    void Begin(bool rawHead);
    // Decodes the next coded bytes; bytes after the end symbol are ignored. False when the sink
    // failed.
    bool Put(const uint8_t* bytes, size_t count);
    // True once the end symbol has been decoded and everything written.
    bool Ended() const { return ended_; }
    // True when the input so far is a whole file: the end symbol was reached, or there was no
    // code at all (an empty file, or one that the raw head holds whole). A code that stops short
    // writes nothing after its last full output block.
    bool Complete() const { return ended_ || !codeSeen_; }

  private:
    static constexpr size_t kOutputSize = 16384;

    SplaySink sink_;
    void* context_;
    SplayTree tree_;
    bool rawHead_ = false;
    size_t rawSeen_ = 0;
    bool codeSeen_ = false;
    bool ended_ = false;
    bool failed_ = false;
    int node_ = SplayTree::kRoot; // where the walk of the current symbol stands
    size_t outputUsed_ = 0;
    uint8_t output_[kOutputSize];
};

// Whole buffers at once (packers, network payloads, tests).
void SplayCompress(const uint8_t* data, size_t size, bool rawHead, std::vector<uint8_t>& out);
// Answers whether the code was a whole file (SplayDecoder::Complete); out holds what was decoded.
bool SplayDecompress(const uint8_t* data, size_t size, bool rawHead, std::vector<uint8_t>& out);
