/*
 * Turns bytes into bits and back by walking a binary tree that both sides reshape in the same way.
 * The encoder climbs from a symbol's leaf to the root and sends that path from the root down; the
 * decoder follows the bits to the leaf, and each side then splays it. The two trees agree only
 * while both have handled the same symbols in the same order since Begin, so a wrong bit can spoil
 * all that follows. Coded and decoded bytes gather in a block that goes to the sink when it is
 * full or the end symbol is done.
 */
#include "framework/SplayCoder.h"

void SplayTree::Reset()
{
    // Node i hangs under i / 2, so leaves 257 to 511 start eight levels deep, and 512 and 513
    // nine.
    for (int i = 2; i <= kLastNode; ++i)
        up[i] = static_cast<uint16_t>(i / 2);
    up[0] = up[1] = 0;
    left[0] = right[0] = 0;
    for (int j = 1; j < kFirstLeaf; ++j) {
        left[j] = static_cast<uint16_t>(2 * j);
        right[j] = static_cast<uint16_t>(2 * j + 1);
    }
}

void SplayTree::Splay(int symbol)
{
    // Each pass swaps a with its parent's sibling and goes on from the grandparent, which about
    // halves the path. After Reset, leaf 257 climbs through 128, 64, 32, 16, 8, 4, 2 and 1; once
    // splayed it climbs through 64, 16, 4 and 1.
    int a = symbol + kFirstLeaf;
    do {
        const int c = up[a];
        if (c != kRoot) {
            // Exchange a's grandparent's other child with a's sibling side: a climbs two levels.
            const int d = up[c];
            // b ends up as the sibling of c, whichever side c is on, and takes the place under c
            // that a leaves.
            int b = left[d];
            if (c == b) {
                b = right[d];
                right[d] = static_cast<uint16_t>(a);
            } else {
                left[d] = static_cast<uint16_t>(a);
            }
            if (a == left[c])
                left[c] = static_cast<uint16_t>(b);
            else
                right[c] = static_cast<uint16_t>(b);
            up[a] = static_cast<uint16_t>(d);
            up[b] = static_cast<uint16_t>(c);
            a = d;
        } else {
            // Directly below the root there is no grandparent to swap under, so the walk just
            // ends.
            a = c;
        }
    } while (a != kRoot);
}

void SplayEncoder::Begin(bool rawHead)
{
    tree_.Reset();
    rawLeft_ = rawHead ? kSplayRawHeadSize : 0;
    anyInput_ = false;
    failed_ = false;
    bits_ = 0;
    freeBits_ = 8;
    outputUsed_ = 0;
}

bool SplayEncoder::FlushOutput()
{
    if (outputUsed_ > 0 && !failed_ && !sink_(context_, output_, outputUsed_))
        failed_ = true;
    outputUsed_ = 0;
    return !failed_;
}

bool SplayEncoder::EmitBit(unsigned bit)
{
    bits_ = (bits_ << 1) | bit;
    if (--freeBits_ == 0) {
        output_[outputUsed_++] = static_cast<uint8_t>(bits_);
        bits_ = 0;
        freeBits_ = 8;
        if (outputUsed_ == kOutputSize)
            return FlushOutput();
    }
    return true;
}

bool SplayEncoder::PutSymbol(int symbol)
{
    // The path is found from the leaf upward and sent from the root downward.
    uint8_t path[SplayTree::kFirstLeaf];
    // With 256 internal nodes no path has more than 256 steps, so path cannot overflow.
    int depth = 0;
    int node = symbol + SplayTree::kFirstLeaf;
    while (node != SplayTree::kRoot) {
        const int parent = tree_.up[node];
        path[depth++] = tree_.right[parent] == node ? 1 : 0;
        node = parent;
    }
    while (depth > 0) {
        if (!EmitBit(path[--depth]))
            return false;
    }
    // Splayed only after the path is sent, because the decoder needs the unchanged tree to find
    // the symbol. On a fresh tree a zero byte goes out as 00000001, and a second one right after
    // it as 1111.
    tree_.Splay(symbol);
    return true;
}

bool SplayEncoder::Put(const uint8_t* bytes, size_t count)
{
    if (failed_)
        return false;
    if (count > 0)
        anyInput_ = true;
    if (rawLeft_ > 0 && count > 0) {
        const size_t raw = count < rawLeft_ ? count : rawLeft_;
        // Raw bytes are written ahead of any code, so nothing is pending in the output yet.
        if (!sink_(context_, bytes, raw)) {
            failed_ = true;
            return false;
        }
        rawLeft_ -= raw;
        bytes += raw;
        count -= raw;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!PutSymbol(bytes[i]))
            return false;
    }
    return true;
}

bool SplayEncoder::Finish()
{
    if (failed_)
        return false;
    if (!anyInput_)
        return true;
    if (!PutSymbol(SplayTree::kEndSymbol))
        return false;
    if (freeBits_ < 8) {
        // Pads the low bits with zeros. EmitBit empties a full block at once, so there is room for
        // this byte. Without a raw head, a file of one zero byte codes as 00000001 and 111001; two
        // positions stay free and the last byte is 11100100.
        output_[outputUsed_++] = static_cast<uint8_t>(bits_ << freeBits_);
        bits_ = 0;
        freeBits_ = 8;
    }
    return FlushOutput();
}

void SplayDecoder::Begin(bool rawHead)
{
    tree_.Reset();
    rawHead_ = rawHead;
    rawSeen_ = 0;
    codeSeen_ = false;
    ended_ = false;
    failed_ = false;
    node_ = SplayTree::kRoot;
    outputUsed_ = 0;
}

bool SplayDecoder::Put(const uint8_t* bytes, size_t count)
{
    if (failed_)
        return false;
    if (ended_)
        return true;
    if (rawHead_ && rawSeen_ < kSplayRawHeadSize && count > 0) {
        const size_t want = kSplayRawHeadSize - rawSeen_;
        const size_t raw = count < want ? count : want;
        if (!sink_(context_, bytes, raw)) {
            failed_ = true;
            return false;
        }
        rawSeen_ += raw;
        bytes += raw;
        count -= raw;
    }
    if (count > 0)
        codeSeen_ = true;
    // A symbol's bits can straddle two calls, so the walk resumes where the last call left it.
    int node = node_;
    for (size_t i = 0; i < count; ++i) {
        const unsigned byte = bytes[i];
        for (int bit = 7; bit >= 0; --bit) {
            node = ((byte >> bit) & 1) ? tree_.right[node] : tree_.left[node];
            if (node < SplayTree::kFirstLeaf)
                continue;
            const int symbol = node - SplayTree::kFirstLeaf;
            tree_.Splay(symbol);
            node = SplayTree::kRoot;
            if (symbol == SplayTree::kEndSymbol) {
                ended_ = true;
                node_ = node;
                if (outputUsed_ > 0 && !sink_(context_, output_, outputUsed_)) {
                    failed_ = true;
                    return false;
                }
                outputUsed_ = 0;
                // Leaves the padding bits unread; they could otherwise decode as further symbols.
                return true;
            }
            output_[outputUsed_++] = static_cast<uint8_t>(symbol);
            if (outputUsed_ == kOutputSize) {
                outputUsed_ = 0;
                if (!sink_(context_, output_, kOutputSize)) {
                    failed_ = true;
                    return false;
                }
            }
        }
    }
    node_ = node;
    return true;
}

namespace {
bool AppendToVector(void* context, const uint8_t* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), bytes, bytes + count);
    return true;
}
} // namespace

void SplayCompress(const uint8_t* data, size_t size, bool rawHead, std::vector<uint8_t>& out)
{
    // Emptied before data is read, so data must not point into out.
    out.clear();
    SplayEncoder encoder(AppendToVector, &out);
    encoder.Begin(rawHead);
    encoder.Put(data, size);
    encoder.Finish();
}

bool SplayDecompress(const uint8_t* data, size_t size, bool rawHead, std::vector<uint8_t>& out)
{
    out.clear();
    SplayDecoder decoder(AppendToVector, &out);
    decoder.Begin(rawHead);
    // The result can be dropped because AppendToVector never answers false; a code cut short shows
    // in Complete.
    decoder.Put(data, size);
    return decoder.Complete();
}
