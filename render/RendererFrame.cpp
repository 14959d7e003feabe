#include <cstring>

#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "platform/Display.h"
#include "render/DeferredPrimitive.h"
#include "render/Renderer.h"

namespace {

// A record of the deferred pool: this header, then the vertices. Records step 16 bytes plus their
// vertices, as many to the pool as a header of three 32-bit words and a spare word would give: the
// texture pointer's second word takes the spare word's place, so no further word follows.
struct RecordHeader {
    uint32_t type;
    uint32_t count;
    PictureResource* texture; // null for a coloured record
};
constexpr size_t kHeaderSize = 16;
constexpr size_t kSpareSize = 0;
static_assert(sizeof(RecordHeader) <= kHeaderSize);

RecordHeader ReadHeader(const uint8_t* record)
{
    RecordHeader h;
    std::memcpy(&h, record, sizeof h);
    return h;
}

size_t VertexSize(const RecordHeader& h)
{
    return h.texture ? sizeof(TexturedVertex) : sizeof(ColorVertex);
}

platform::PrimitiveKind KindOf(uint32_t type, uint32_t count)
{
    if (count == 3 || type == kPrimitiveTriangleList)
        return platform::PrimitiveKind::TriangleList;
    return type == kPrimitiveTriangleStrip ? platform::PrimitiveKind::TriangleStrip
                                           : platform::PrimitiveKind::TriangleFan;
}

} // namespace

DeferredPrimitive::~DeferredPrimitive() = default;

int CompareDeferredDepth(RootObject* a, RootObject* b, void*)
{
    const float ka = static_cast<DeferredPrimitive*>(a)->depthKey;
    const float kb = static_cast<DeferredPrimitive*>(b)->depthKey;
    return ka > kb ? -1 : (ka < kb ? 1 : 0);
}

bool Renderer::BeginFrame(int32_t)
{
    poolWrite = pool.get();
    lastDeferredCount = 0;
    currentTexture = nullptr;
    platform::Device3D* device = Device();
    if (!device || !gApplication)
        return false;
    device->ClearDepth({0, 0, gApplication->ScreenWidth(), gApplication->ScreenHeight()}, 1.0f);
    alphaPosition = alphaStream.get();
    device->SetTexture(nullptr);
    currentTexture = nullptr;
    return true;
}

void Renderer::EndFrame()
{
    DrawQueuedLabels();
    DrawDeferredPool();
    platform::Device3D* device = Device();
    if (device && gApplication) {
        device->Flush();
        platform::Present(gApplication->Frame());
    }
}

void Renderer::DrawDeferredPool()
{
    platform::Device3D* device = Device();
    if (device && poolWrite > pool.get()) {
        SetColor(1.0f, 1.0f, 1.0f);
        const bool blend = device->IsBlendEnabled();
        const bool depthWrite = device->State().depthWrite;
        device->SetBlend(true);
        // Sorted by one depth each, crossing or nearly level primitives (the puffs of a smoke
        // column) are not always drawn far to near; were their depth written, a nearer one drawn
        // first would cut the later ones out wherever it is thin, leaving a light rim.
        device->SetDepthWrite(false);
        alphaPosition = alphaStream.get();
        gTextureAlphaModulate = true;
        currentTexture = nullptr;
        ObjectList list;
        list.Initialize();
        SortDeferred(list);
        lastDeferredCount += list.Count();
        for (int i = 0; i < list.Count(); ++i) {
            const auto* item = static_cast<DeferredPrimitive*>(list.GetAt(i));
            DrawDeferredPrimitive(item->record, item->alpha);
        }
        list.RemoveAll(true);
        device->SetBlend(blend);
        device->SetDepthWrite(depthWrite);
        gTextureAlphaModulate = false;
        // The pool leaves its last texture bound with the alpha taken from the translucency
        // factor: what is drawn next must start opaque, with its texture set up afresh.
        device->SetTextureFactor(0xFFFFFFFFu);
        DisableTextureStage();
    }
    poolWrite = pool.get();
    alphaPosition = alphaStream.get();
}

void Renderer::SortDeferred(ObjectList& out)
{
    for (const uint8_t* r = pool.get(); r < poolWrite;) {
        const RecordHeader h = ReadHeader(r);
        auto* item = new DeferredPrimitive;
        item->record = r;
        const uint8_t* vertices = r + kHeaderSize;
        const size_t size = VertexSize(h);
        float key = 0.0f;
        for (uint32_t i = 0; i < 3 && i < h.count; ++i) {
            float z;
            std::memcpy(&z, vertices + i * size + 2 * sizeof(float), sizeof z);
            key += z;
        }
        item->depthKey = key;
        if (h.texture && alphaPosition < alphaEnd)
            item->alpha = *alphaPosition++;
        out.Append(item);
        r += kHeaderSize + h.count * size + kSpareSize;
    }
    out.Sort(CompareDeferredDepth, nullptr);
}

void Renderer::DrawDeferredPrimitive(const uint8_t* record, uint8_t alpha)
{
    platform::Device3D* device = Device();
    if (!device)
        return;
    const RecordHeader h = ReadHeader(record);
    const platform::PrimitiveKind kind = KindOf(h.type, h.count);
    const uint8_t* bytes = record + kHeaderSize;
    if (h.texture) {
        SetTexture(h.texture);
        device->SetTextureFactor(uint32_t(alpha) << 24 | 0xFFFFFF);
        TexturedVertex v[kScratchVertices];
        std::memcpy(v, bytes, h.count * sizeof(TexturedVertex));
        DeviceDraw(device, kind, v, static_cast<int>(h.count));
    } else {
        if (currentTexture)
            DisableTextureStage();
        ColorVertex v[kScratchVertices];
        std::memcpy(v, bytes, h.count * sizeof(ColorVertex));
        DeviceDraw(device, kind, v, static_cast<int>(h.count));
    }
}

void Renderer::Submit(int count)
{
    if (count < 3 || count > kScratchVertices)
        return;
    platform::Device3D* device = pickMode == 1 ? pickDevice.get() : Device();
    if (!device)
        return;
    const platform::PrimitiveKind kind =
        count > 3 ? platform::PrimitiveKind::TriangleFan : platform::PrimitiveKind::TriangleList;
    if (DrawsTextured())
        DeviceDraw(device, kind, texturedVertices, count);
    else
        DeviceDraw(device, kind, colorVertices, count);
}

void Renderer::DeferOrSubmit(int count)
{
    if (count < 3 || count > kScratchVertices)
        return;
    if (pickMode != 0 || depthWriteDisabled || sortIndependent || (currentColor >> 24) == 0xFF) {
        Submit(count);
        return;
    }
    if (poolWrite >= poolLimit)
        return; // a full pool drops the frame's further translucent primitives
    // A textured primitive with no texture current was projected as a coloured one.
    const bool textured = DrawsTextured();
    RecordHeader h{count > 3 ? kPrimitiveTriangleFan : kPrimitiveTriangleList, static_cast<uint32_t>(count),
                   textured ? currentTexture : nullptr};
    std::memcpy(poolWrite, &h, sizeof h);
    const size_t size = textured ? count * sizeof(TexturedVertex) : count * sizeof(ColorVertex);
    std::memcpy(poolWrite + kHeaderSize,
                textured ? static_cast<const void*>(texturedVertices)
                         : static_cast<const void*>(colorVertices),
                size);
    poolWrite += kHeaderSize + size + kSpareSize;
    if (textured && alphaPosition < alphaEnd)
        *alphaPosition++ = static_cast<uint8_t>(currentColor >> 24);
}

bool Renderer::DeferredRecordAt(int index, DeferredRecord& out) const
{
    const uint8_t* r = pool.get();
    for (int i = 0; r < poolWrite; ++i) {
        const RecordHeader h = ReadHeader(r);
        if (i == index) {
            out.type = h.type;
            out.texture = h.texture;
            out.count = h.count;
            out.vertices = r + kHeaderSize;
            return true;
        }
        r += kHeaderSize + h.count * VertexSize(h) + kSpareSize;
    }
    return false;
}

void Renderer::SetDeviceCallListener(DeviceCallListener listener, void* context)
{
    callListener = listener;
    callContext = context;
}

void Renderer::SetModelCallListener(ModelCallListener listener, void* context)
{
    modelListener = listener;
    modelContext = context;
}

void Renderer::DeviceDraw(platform::Device3D* device, platform::PrimitiveKind kind,
                          const ColorVertex* vertices, int count)
{
    if (callListener)
        callListener(DeviceCall{device, kind, count, vertices, nullptr}, callContext);
    device->Draw(kind, vertices, count);
}

void Renderer::DeviceDraw(platform::Device3D* device, platform::PrimitiveKind kind,
                          const TexturedVertex* vertices, int count)
{
    if (callListener)
        callListener(DeviceCall{device, kind, count, nullptr, vertices}, callContext);
    device->Draw(kind, vertices, count);
}
