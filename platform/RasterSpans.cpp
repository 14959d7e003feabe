#include <algorithm>

#if !defined(KESTRIN_RASTER_AVX2)
#define KESTRIN_RASTER_AVX2 0
#endif
#define KESTRIN_RASTER_SET sse2
#include "platform/RasterRows.h"

namespace platform::raster {

namespace avx2 {
// Built in RasterSpansAvx2.cpp; Built() is false where this build has no such loops.
SpanFunction ChooseSpan(ColorFormat format, bool textured, bool fog, bool blend);
SpanFunction ChoosePlainSpan(bool fog);
bool Built();
} // namespace avx2

namespace {

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

bool MachineHasAvx2()
{
#if defined(__GNUC__) && defined(__x86_64__)
    // Asked before any constructor may have set up the processor model.
    __builtin_cpu_init();
    return avx2::Built() && __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// The best set this machine and build have, chosen once at start.
InstructionSet gInstructionSet = MachineHasAvx2() ? InstructionSet::Avx2 : InstructionSet::Sse2;

bool gPlainLoops = true;
bool gEightPixelLoops = true;

} // namespace

bool UseInstructionSet(InstructionSet set)
{
    if (set == InstructionSet::Avx2 && !MachineHasAvx2())
        return false;
    gInstructionSet = set;
    return true;
}

InstructionSet ActiveInstructionSet()
{
    return gInstructionSet;
}

void UsePlainLoops(bool on)
{
    gPlainLoops = on;
}

void UseEightPixelLoops(bool on)
{
    gEightPixelLoops = on;
}

void RasterizeRows(const TriangleSetup& setup, const RenderState& state, const ColorTarget& color,
                   const DepthTarget* depth, int rowBegin, int rowEnd)
{
    const int first = std::max(rowBegin, setup.top);
    const int last = std::min(rowEnd - 1, setup.bottom);
    if (first > last)
        return;

    TextureInfo tex;
    if (setup.textured && state.texture && !state.texture->IsEmpty()) {
        tex.texels = state.texture->Texels();
        tex.width = state.texture->Width();
        tex.height = state.texture->Height();
        tex.maskU = IsPowerOfTwo(tex.width) ? tex.width - 1 : -1;
        tex.maskV = IsPowerOfTwo(tex.height) ? tex.height - 1 : -1;
#if defined(__SSE2__)
        // The index arrays are filled by the vector code only.
        tex.fastIndex = tex.maskU >= 0 && tex.maskV >= 0;
#endif
        tex.shiftW = __builtin_ctz(static_cast<unsigned>(tex.width));
    }
    // Blending a pixel of alpha 255 leaves the source colour exactly: a triangle whose every pixel has
    // that alpha takes the loops without blending, which never read the target.
    // Asked only with blending on: the texture's opacity is a call.
    auto alwaysOpaque = [&] {
        if (!setup.textured)
            return !setup.gouraud && setup.color >> 24 == 255;
        if (state.alphaSource == AlphaSource::Vertex)
            return true;
        return (state.alphaSource == AlphaSource::Texel || state.textureFactor >> 24 == 255) &&
               (!tex.texels || state.texture->IsOpaque());
    };
    const bool blend = state.blend && !alwaysOpaque();
    // The common textured case: 565 pixels from a texture of power-of-two sides, depth tested less or
    // equal and written, texel colour, no blending, and room for a whole block right of every pixel.
    const bool plain = gPlainLoops && gEightPixelLoops && color.format == ColorFormat::Rgb565 &&
                       tex.fastIndex && !blend && state.colorSource != ColorSource::Vertex &&
                       state.alphaSource != AlphaSource::TexelTimesFactor && depth && depth->depth &&
                       state.depthTest && state.depthCompare == DepthCompare::LessEqual && state.depthWrite &&
                       setup.right + sse2::kBlock <= color.width;
    SpanFunction span;
    if (gInstructionSet == InstructionSet::Avx2)
        span = plain ? avx2::ChoosePlainSpan(state.fog)
                     : avx2::ChooseSpan(color.format, setup.textured, state.fog, blend);
    else
        span = plain ? sse2::ChoosePlainSpan(state.fog)
                     : sse2::ChooseSpan(color.format, setup.textured, state.fog, blend);
    const size_t pixelBytes = color.format == ColorFormat::Rgb565 ? 2 : 4;
    const SpanArgs args{&setup,
                        &state,
                        &tex,
                        static_cast<char*>(color.pixels),
                        size_t(color.pitch) * pixelBytes,
                        depth ? depth->depth : nullptr,
                        depth && depth->depth ? size_t(depth->pitch) : 0,
                        color.width,
                        first,
                        last,
                        gEightPixelLoops};
    span(args);
}

} // namespace platform::raster
