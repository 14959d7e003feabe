#include "platform/Device3D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/RasterCore.h"
#include "platform/WorkerPool.h"

namespace platform {

namespace {

// Triangles wait in a fixed queue; a full queue is flushed, so a frame of any size allocates nothing
// once the queue exists.
constexpr size_t kQueueCapacity = 65536;
// One thread gains nothing from a long queue: drawing the triangles while they are still in cache beats
// queueing a whole frame through memory.
constexpr size_t kSingleThreadQueue = 256;
// With several threads, the queue is handed to the workers so that they draw while the caller goes on
// queueing: first when this many triangles wait, then whenever they are idle again, which is looked at
// each time kAheadCheck more have been queued.
constexpr size_t kAheadFirst = 2048;
constexpr size_t kAheadCheck = 512;
constexpr size_t kStateCapacity = 4096;
// Rows a worker takes at a time: small enough to share the work, and the colour and depth of a band of a
// 1024-wide target (128 KB) stay in a core's second-level cache. Taller bands also mean fewer small
// triangles drawn in two of them, each time with the row loops' start-up.
constexpr int kBandRows = 32;
constexpr int kBinChunk = 512;
// Below this many triangle-band pieces a flush is not worth waking threads for.
constexpr size_t kThreadedMinimum = 32;
constexpr uint32_t kNoBands = 0xFFFFFFFFu;
// A triangle whose rows reach over more bands than this is set up once for all of them.
constexpr uint32_t kSharedSetupBands = 2;
// Marks an item of a band's list whose set-up is shared (queue indices stay far below it).
constexpr uint32_t kSharedItem = 0x80000000u;

// Vertices further than this outside the target are clipped before snapping, so that the fixed-point
// edge arithmetic cannot overflow.
constexpr float kGuardBand = 8192.0f;

std::vector<Device3D*>& AllDevices()
{
    static std::vector<Device3D*> devices;
    return devices;
}

raster::Vertex ToVertex(const ColorVertex& c)
{
    return {c.x, c.y, c.z, c.rhw, 0.0f, 0.0f, c.color};
}

raster::Vertex ToVertex(const TexturedVertex& t)
{
    return {t.x, t.y, t.z, t.rhw, t.u, t.v, 0xFFFFFFFFu};
}

raster::Vertex Lerp(const raster::Vertex& a, const raster::Vertex& b, float t)
{
    auto mix = [t](float p, float q) { return p + (q - p) * t; };
    raster::Vertex out{mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z), mix(a.rhw, b.rhw), 0.0f, 0.0f, a.color};
    // Texture coordinates vary linearly in screen space only when divided by w.
    const float uq = mix(a.u * a.rhw, b.u * b.rhw), vq = mix(a.v * a.rhw, b.v * b.rhw);
    out.u = out.rhw > 0 ? uq / out.rhw : 0.0f;
    out.v = out.rhw > 0 ? vq / out.rhw : 0.0f;
    uint32_t color = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a.color >> shift) & 255), cb = float((b.color >> shift) & 255);
        color |= uint32_t(std::lround(std::clamp(mix(ca, cb), 0.0f, 255.0f))) << shift;
    }
    out.color = color;
    return out;
}

// Clips a polygon against one side of the guard rectangle; returns the new vertex count.
int ClipAgainst(const raster::Vertex* in, int count, raster::Vertex* out, int axis, float limit,
                bool keepBelow)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const raster::Vertex& a = in[i];
        const raster::Vertex& b = in[(i + 1) % count];
        const float pa = axis == 0 ? a.x : a.y, pb = axis == 0 ? b.x : b.y;
        const bool ina = keepBelow ? pa <= limit : pa >= limit;
        const bool inb = keepBelow ? pb <= limit : pb >= limit;
        if (ina)
            out[n++] = a;
        if (ina != inb)
            out[n++] = Lerp(a, b, (limit - pa) / (pb - pa));
    }
    return n;
}

// One chunk's triangles sorted by band of rows, in queue order within each band: the triangles
// touching band b are items[start[b - firstBand]] .. items[start[b - firstBand + 1]].
struct ChunkBins {
    std::vector<uint32_t> start;
    std::vector<uint32_t> items;
    uint32_t firstBand = 1, lastBand = 0; // none when first > last
    // The job whose binning last finished this chunk: the band drawers read it only once it is theirs.
    std::atomic<uint32_t> ready{0};
    // Where a band drawer that has spun out its patience sleeps until the chunk is binned. The binner
    // takes the mutex between storing the ready mark and notifying: a drawer that found the chunk unready
    // while holding the mutex is then already asleep on the condition, and one that looks later sees the
    // mark. (The library's atomic wait is not trusted with this: its notify skips the wake-up when it
    // sees no sleeper, and nothing orders that look after the release store of the mark, so a drawer
    // could go to sleep on a chunk already binned and never be woken.)
    std::mutex mutex;
    std::condition_variable binned;
};

constexpr int kMaxChunks = int(kQueueCapacity / kBinChunk);

// One queue's binning and drawing, shared by the threads: the chunks to bin first, then the bands. A
// band's drawer takes the chunks in queue order as each is binned, so drawing starts while later chunks
// are still being binned, and a thread that takes a band only waits for chunks others are already
// working on.
struct FlushJob {
    Device3D::Impl* impl = nullptr;
    const raster::QueuedTriangle* queue = nullptr;
    size_t queued = 0;
    const RenderState* states = nullptr; // the states the queue refers to
    int rows = 0;
    int bands = 0;
    int chunks = 0;                // chunks to bin
    uint32_t serial = 0;           // marks the chunks this job has binned
    uint64_t id = 0;               // unique to this job among every device's, for the whole run
    std::atomic<int> bandsLeft{0}; // 0: every band drawn
    // The bands in stretches of neighbours, one a worker thread, each taken from its front: a worker
    // draws the same rows job after job, so that they stay in its own cache, and when its stretch is
    // done takes bands from the stretch with the most left. Apart, so that takers do not share lines.
    struct alignas(64) Stretch {
        std::atomic<int> next{0};
        int end = 0;
    };
    static constexpr int kMaxStretches = 64;
    Stretch stretches[kMaxStretches];
    int stretchCount = 0;
};

} // namespace

struct Device3D::Impl {
    ColorTarget color;
    DepthTarget depth;
    bool hasDepth = false;
    // Left uninitialised: only the entries a flush fills are read, so a large queue costs nothing
    // until it is used.
    std::unique_ptr<raster::QueuedTriangle[]> queue;
    // The queue the workers bin and draw while the other fills; made at the first hand-over.
    std::unique_ptr<raster::QueuedTriangle[]> drawingQueue;
    // The first and last band of rows each queued triangle may touch (first | last << 16), or kNoBands,
    // found by the binning from its vertices and read back by its second pass.
    std::vector<uint32_t> queueBands;
    // Triangles reaching over more than kSharedSetupBands bands are set up once, by the thread that
    // bins them, into setups[i] (sharedSetup[i] set): their pixels far outweigh the set-up's trip
    // through memory, and every band's drawer setting them up again would not.
    std::unique_ptr<raster::TriangleSetup[]> setups;
    std::vector<uint8_t> sharedSetup;
    std::vector<RenderState> states;
    // The states of a queue still being drawn by the workers while this one fills.
    std::vector<RenderState> drawingStates;
    FlushJob job;
    bool drawingAhead = false;
    std::unique_ptr<ChunkBins[]> chunkBins; // one a chunk of a full queue
    uint32_t jobSerial = 0;
    size_t queued = 0;
    size_t queueLimit = kQueueCapacity; // flushed when this many are queued
    size_t stateCount = 0;
    bool stateChanged = true;
    int workers = 1;

    void EnsureStorage()
    {
        if (!queue) {
            queue = std::make_unique_for_overwrite<raster::QueuedTriangle[]>(kQueueCapacity);
            queueBands.resize(kQueueCapacity);
            setups = std::make_unique_for_overwrite<raster::TriangleSetup[]>(kQueueCapacity);
            sharedSetup.resize(kQueueCapacity);
            chunkBins = std::make_unique<ChunkBins[]>(kMaxChunks);
            states.resize(kStateCapacity);
            drawingStates.resize(kStateCapacity);
        }
    }
};

Device3D::Device3D() : impl_(std::make_unique<Impl>())
{
    SetWorkerCount(std::min(WorkerPool::MachineThreads(), 8));
    AllDevices().push_back(this);
}

Device3D::~Device3D()
{
    // Workers may still be drawing a queue that refers to this device's bins.
    if (impl_->drawingAhead)
        WorkerPool::Shared().Wait();
    auto& all = AllDevices();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FinishAllDrawing()
{
    for (Device3D* device : AllDevices())
        device->Flush();
}

bool Device3D::SetTargets(const ColorTarget& color, const DepthTarget* depth)
{
    Flush();
    // The bins number bands of rows in 16 bits.
    if (!color.pixels || color.width <= 0 || color.height <= 0 || color.height > kBandRows * 0xFFFF ||
        color.pitch < color.width)
        return false;
    if (depth && (!depth->depth || depth->width < color.width || depth->height < color.height ||
                  depth->pitch < depth->width))
        return false;
    impl_->color = color;
    impl_->hasDepth = depth != nullptr;
    impl_->depth = depth ? *depth : DepthTarget();
    return true;
}

const ColorTarget& Device3D::LockColor()
{
    Flush();
    return impl_->color;
}

const DepthTarget& Device3D::LockDepth()
{
    Flush();
    return impl_->depth;
}

namespace {

bool ClipRect(const PixelRect& rect, int width, int height, PixelRect& out)
{
    out.left = std::max(rect.left, 0);
    out.top = std::max(rect.top, 0);
    out.right = std::min(rect.right, width);
    out.bottom = std::min(rect.bottom, height);
    return out.left < out.right && out.top < out.bottom;
}

} // namespace

void Device3D::ClearColor(const PixelRect& rect, uint32_t value)
{
    Flush();
    const ColorTarget& c = impl_->color;
    PixelRect r;
    if (!c.pixels || !ClipRect(rect, c.width, c.height, r))
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        if (c.format == ColorFormat::Rgb565) {
            uint16_t* row = static_cast<uint16_t*>(c.pixels) + size_t(y) * c.pitch;
            std::fill(row + r.left, row + r.right, static_cast<uint16_t>(value));
        } else {
            uint32_t* row = static_cast<uint32_t*>(c.pixels) + size_t(y) * c.pitch;
            std::fill(row + r.left, row + r.right, value & 0xFFFFFFu);
        }
    }
}

void Device3D::ClearDepth(const PixelRect& rect, float z)
{
    Flush();
    const DepthTarget& d = impl_->depth;
    PixelRect r;
    if (!impl_->hasDepth || !ClipRect(rect, d.width, d.height, r))
        return;
    const float clamped = std::isfinite(z) ? std::clamp(z, 0.0f, 1.0f) : 1.0f;
    const auto value = static_cast<uint16_t>(clamped * 65535.0f + 0.5f);
    for (int y = r.top; y < r.bottom; ++y) {
        uint16_t* row = d.depth + size_t(y) * d.pitch;
        std::fill(row + r.left, row + r.right, value);
    }
}

void Device3D::MarkStateChanged()
{
    impl_->stateChanged = true;
}

void Device3D::SetState(const RenderState& state)
{
    state_ = state;
    MarkStateChanged();
}

#define KESTRIN_SET_STATE(field, value)                                                                      \
    do {                                                                                                     \
        if (state_.field != (value)) {                                                                       \
            state_.field = (value);                                                                          \
            MarkStateChanged();                                                                              \
        }                                                                                                    \
    } while (0)

void Device3D::SetDepthTest(bool on)
{
    KESTRIN_SET_STATE(depthTest, on);
}
void Device3D::SetDepthCompare(DepthCompare compare)
{
    KESTRIN_SET_STATE(depthCompare, compare);
}
void Device3D::SetDepthWrite(bool on)
{
    KESTRIN_SET_STATE(depthWrite, on);
}
void Device3D::SetBlend(bool on)
{
    KESTRIN_SET_STATE(blend, on);
}
void Device3D::SetAlphaTest(bool on)
{
    KESTRIN_SET_STATE(alphaTest, on);
}
void Device3D::SetAlphaReference(uint8_t reference)
{
    KESTRIN_SET_STATE(alphaReference, reference);
}
void Device3D::SetFog(bool on)
{
    KESTRIN_SET_STATE(fog, on);
}
void Device3D::SetFogColor(uint32_t rgb)
{
    KESTRIN_SET_STATE(fogColor, rgb & 0xFFFFFFu);
}
void Device3D::SetTextureFactor(uint32_t argb)
{
    KESTRIN_SET_STATE(textureFactor, argb);
}
void Device3D::SetMagFilter(TextureFilter filter)
{
    KESTRIN_SET_STATE(magFilter, filter);
}
void Device3D::SetMinFilter(TextureFilter filter)
{
    KESTRIN_SET_STATE(minFilter, filter);
}
void Device3D::SetColorSource(ColorSource source)
{
    KESTRIN_SET_STATE(colorSource, source);
}
void Device3D::SetAlphaSource(AlphaSource source)
{
    KESTRIN_SET_STATE(alphaSource, source);
}
void Device3D::SetShadeMode(ShadeMode mode)
{
    KESTRIN_SET_STATE(shadeMode, mode);
}
void Device3D::SetTexture(const Texture* texture)
{
    KESTRIN_SET_STATE(texture, texture);
}

void Device3D::SetFogRange(float start, float end)
{
    KESTRIN_SET_STATE(fogStart, start);
    KESTRIN_SET_STATE(fogEnd, end);
}

#undef KESTRIN_SET_STATE

void Device3D::SetWorkerCount(int count)
{
    Flush();
    impl_->workers = std::clamp(count, 1, 64);
    impl_->queueLimit = impl_->workers == 1 ? kSingleThreadQueue : kQueueCapacity;
}

int Device3D::WorkerCount() const
{
    return impl_->workers;
}

namespace {

void DrawAhead(Device3D::Impl& impl);

// Whether the queue, queued triangles long, is worth handing to the workers now: they are idle and it is
// long enough for their wake-up to pay.
inline bool HandOverNow(const Device3D::Impl& impl, size_t queued)
{
    return queued >= kAheadFirst && impl.workers > 1 &&
           (!impl.drawingAhead || impl.job.bandsLeft.load(std::memory_order_acquire) == 0);
}

// Makes room in the queue and records the state before the next triangle: a full queue (or state list)
// is flushed, or handed to the workers, first.
void PrepareQueue(Device3D& device, Device3D::Impl& impl, const RenderState& state)
{
    if (impl.queued == impl.queueLimit || (impl.stateChanged && impl.stateCount == kStateCapacity)) {
        if (impl.workers > 1)
            DrawAhead(impl);
        else
            device.Flush();
    }
    if (impl.stateChanged) {
        impl.states[impl.stateCount++] = state;
        impl.stateChanged = false;
        // Settled here, on the drawing thread, so that the workers only read it.
        if (state.texture)
            state.texture->IsOpaque();
    }
}

// Every triangle of a frame passes through here: the rare work lies in PrepareQueue and DrawAhead.
inline void QueueOne(Device3D& device, Device3D::Impl& impl, const RenderState& state,
                     const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c, bool textured)
{
    if (impl.queued == impl.queueLimit || impl.stateChanged) [[unlikely]]
        PrepareQueue(device, impl, state);
    raster::QueuedTriangle& q = impl.queue[impl.queued++];
    q.v[0] = a;
    q.v[1] = b;
    q.v[2] = c;
    q.state = static_cast<uint32_t>(impl.stateCount - 1);
    q.textured = textured;
    if (impl.queued % kAheadCheck == 0 && HandOverNow(impl, impl.queued)) [[unlikely]]
        DrawAhead(impl);
}

// What a vertex passes of the tests before its triangles are queued: a triangle passes a test when
// the three vertices' flags, ANDed, still hold every bit of it. One bit a value tested, so that the
// tests are read straight from the lane masks.
constexpr uint8_t kVertexUsable = 0x0F;  // finite, with rhw above 0
constexpr uint8_t kVertexInGuard = 0x30; // inside the guard band around the target
constexpr uint8_t kDrawnAsIs = kVertexUsable | kVertexInGuard;

struct GuardBand {
    float loX, hiX, loY, hiY;
};

GuardBand GuardOf(const Device3D::Impl& impl)
{
    return {-kGuardBand, float(impl.color.width) + kGuardBand, -kGuardBand,
            float(impl.color.height) + kGuardBand};
}

// The tests every vertex passes before its triangles are queued, set up once a drawing call.
class VertexChecks {
  public:
    VertexChecks(const Device3D::Impl& impl, bool textured) : g_(GuardOf(impl)), textured_(textured)
    {
#if defined(__SSE2__)
        low_ = _mm_setr_ps(g_.loX, g_.loY, -INFINITY, -INFINITY);
        high_ = _mm_setr_ps(g_.hiX, g_.hiY, INFINITY, INFINITY);
        firstThreeLanes_ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
#endif
    }

    // Reads the vertex where it lies: x, y, z and rhw lead every vertex format, and u and v follow them
    // in the formats that have them.
    template <typename VertexT> uint8_t Of(const VertexT& v) const
    {
        static_assert(offsetof(VertexT, y) == 4 && offsetof(VertexT, rhw) == 12);
#if defined(__SSE2__)
        // Every vertex of a frame passes these tests: four values at a time.
        const __m128 zero = _mm_setzero_ps();
        const __m128 a = _mm_loadu_ps(&v.x); // x, y, z, rhw
        // A value less itself is 0 exactly when it is finite.
        __m128 ok = _mm_cmpeq_ps(_mm_sub_ps(a, a), zero);
        ok = _mm_and_ps(ok, _mm_or_ps(_mm_cmpgt_ps(a, zero), firstThreeLanes_)); // rhw above 0
        if constexpr (requires { v.u; }) {
            static_assert(offsetof(VertexT, u) == 16 && offsetof(VertexT, v) == 20);
            if (textured_) {
                // u and v in the first two lanes; the other two compare 0 with 0.
                const __m128 uv = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.u)));
                ok = _mm_and_ps(ok, _mm_cmpeq_ps(_mm_sub_ps(uv, uv), zero));
            }
        }
        const __m128 inGuard = _mm_and_ps(_mm_cmpge_ps(a, low_), _mm_cmple_ps(a, high_));
        return uint8_t(_mm_movemask_ps(ok) | (_mm_movemask_ps(inGuard) & 0x3) << 4);
#else
        bool usable = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
                      std::isfinite(v.rhw) && v.rhw > 0.0f;
        if constexpr (requires { v.u; })
            usable = usable && (!textured_ || (std::isfinite(v.u) && std::isfinite(v.v)));
        const bool inGuard = v.x >= g_.loX && v.x <= g_.hiX && v.y >= g_.loY && v.y <= g_.hiY;
        return (usable ? kVertexUsable : 0) | (inGuard ? kVertexInGuard : 0);
#endif
    }

  private:
    GuardBand g_;
    bool textured_;
#if defined(__SSE2__)
    __m128 low_, high_, firstThreeLanes_;
#endif
};

// Queues the pieces of a triangle that reaches outside the guard band, cut to it.
void QueueClipped(Device3D& device, Device3D::Impl& impl, const RenderState& state, const raster::Vertex& v0,
                  const raster::Vertex& v1, const raster::Vertex& v2, bool textured)
{
    const GuardBand g = GuardOf(impl);
    // Three vertices cut by four lines: at most seven.
    raster::Vertex a[8] = {v0, v1, v2}, b[8];
    int n = 3;
    n = ClipAgainst(a, n, b, 0, g.loX, false);
    n = ClipAgainst(b, n, a, 0, g.hiX, true);
    n = ClipAgainst(a, n, b, 1, g.loY, false);
    n = ClipAgainst(b, n, a, 1, g.hiY, true);
    for (int i = 1; i + 1 < n; ++i) {
        raster::Vertex tri[3] = {a[0], a[i], a[i + 1]};
        tri[0].color = tri[1].color = tri[2].color = v0.color; // flat colour stays the first vertex's
        if (state.shadeMode == ShadeMode::Gouraud) {
            tri[0].color = a[0].color;
            tri[1].color = a[i].color;
            tri[2].color = a[i + 1].color;
        }
        QueueOne(device, impl, state, tri[0], tri[1], tri[2], textured);
    }
}

// Queues a triangle whose vertices' flags, taken together, are flags: dropped unless all are usable,
// clipped to the guard band unless all lie inside it.
inline void QueueChecked(Device3D& device, Device3D::Impl& impl, const RenderState& state,
                         const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c,
                         bool textured, uint8_t flags)
{
    if ((flags & kDrawnAsIs) == kDrawnAsIs) [[likely]]
        QueueOne(device, impl, state, a, b, c, textured);
    else if ((flags & kVertexUsable) == kVertexUsable)
        QueueClipped(device, impl, state, a, b, c, textured);
}

// Calls of up to this many vertices are tested once a vertex, up front, rather than once a triangle
// that uses it (the renderer's batches are 22).
constexpr int kSharedVertices = 64;

// The corners of the t-th triangle of a list, strip or fan.
template <PrimitiveKind kKind> inline void TriangleCorners(int t, int& a, int& b, int& c)
{
    if constexpr (kKind == PrimitiveKind::TriangleList) {
        a = 3 * t;
        b = 3 * t + 1;
        c = 3 * t + 2;
    } else if constexpr (kKind == PrimitiveKind::TriangleStrip) {
        a = t;
        b = t + 1;
        c = t + 2;
    } else {
        a = 0;
        b = t + 1;
        c = t + 2;
    }
}

// Queues the triangles of a list, strip or fan whose vertices are tested already, converting each
// vertex as its triangles are written.
template <PrimitiveKind kKind, typename VertexT>
void QueueTested(Device3D& device, Device3D::Impl& impl, const RenderState& state, const VertexT* v,
                 const uint8_t* flags, int count, bool textured)
{
    const int triangles = kKind == PrimitiveKind::TriangleList ? count / 3 : count - 2;
    int t = 0;
    if (!impl.stateChanged && impl.queued + size_t(triangles) <= impl.queueLimit) {
        // Room for the whole call under the state already recorded: the triangles drawn as they are
        // go straight in, up to the first that has to be cut or dropped.
        raster::QueuedTriangle* const first = &impl.queue[impl.queued];
        raster::QueuedTriangle* q = first;
        const auto stateIndex = static_cast<uint32_t>(impl.stateCount - 1);
        for (; t < triangles; ++t) {
            int a, b, c;
            TriangleCorners<kKind>(t, a, b, c);
            if ((flags[a] & flags[b] & flags[c] & kDrawnAsIs) != kDrawnAsIs)
                break;
            q->v[0] = ToVertex(v[a]);
            q->v[1] = ToVertex(v[b]);
            q->v[2] = ToVertex(v[c]);
            q->state = stateIndex;
            q->textured = textured;
            ++q;
        }
        const size_t before = impl.queued;
        impl.queued += static_cast<size_t>(q - first);
        if (before / kAheadCheck != impl.queued / kAheadCheck && HandOverNow(impl, impl.queued))
            DrawAhead(impl);
    }
    for (; t < triangles; ++t) {
        int a, b, c;
        TriangleCorners<kKind>(t, a, b, c);
        QueueChecked(device, impl, state, ToVertex(v[a]), ToVertex(v[b]), ToVertex(v[c]), textured,
                     flags[a] & flags[b] & flags[c]);
    }
}

template <typename VertexT>
void QueueTested(Device3D& device, Device3D::Impl& impl, const RenderState& state, PrimitiveKind kind,
                 const VertexT* v, const uint8_t* flags, int count, bool textured)
{
    switch (kind) {
    case PrimitiveKind::TriangleList:
        QueueTested<PrimitiveKind::TriangleList>(device, impl, state, v, flags, count, textured);
        break;
    case PrimitiveKind::TriangleStrip:
        QueueTested<PrimitiveKind::TriangleStrip>(device, impl, state, v, flags, count, textured);
        break;
    case PrimitiveKind::TriangleFan:
        QueueTested<PrimitiveKind::TriangleFan>(device, impl, state, v, flags, count, textured);
        break;
    }
}

template <typename VertexT>
void DrawTriangles(Device3D& device, Device3D::Impl& impl, const RenderState& state, PrimitiveKind kind,
                   const VertexT* vertices, int count, bool textured)
{
    if (!vertices || count < 3 || !impl.color.pixels)
        return;
    const VertexChecks checks(impl, textured);
    if (count <= kSharedVertices) {
        uint8_t flags[kSharedVertices];
        for (int i = 0; i < count; ++i)
            flags[i] = checks.Of(vertices[i]);
        QueueTested(device, impl, state, kind, vertices, flags, count, textured);
        return;
    }
    auto emit = [&](int a, int b, int c) {
        const raster::Vertex v0 = ToVertex(vertices[a]), v1 = ToVertex(vertices[b]),
                             v2 = ToVertex(vertices[c]);
        QueueChecked(device, impl, state, v0, v1, v2, textured,
                     checks.Of(v0) & checks.Of(v1) & checks.Of(v2));
    };
    switch (kind) {
    case PrimitiveKind::TriangleList:
        for (int i = 0; i + 2 < count; i += 3)
            emit(i, i + 1, i + 2);
        break;
    case PrimitiveKind::TriangleStrip:
        for (int i = 0; i + 2 < count; ++i)
            emit(i, i + 1, i + 2);
        break;
    case PrimitiveKind::TriangleFan:
        for (int i = 1; i + 1 < count; ++i)
            emit(0, i, i + 1);
        break;
    }
}

// A call of one triangle (of whatever kind) under the state already recorded, with room in the queue:
// converted straight into its queue slot, which counts only when the triangle is drawn as it is.
// False, with nothing queued, when the call needs the general path.
template <typename VertexT>
inline bool QueueLoneTriangle(Device3D::Impl& impl, const VertexT* vertices, bool textured)
{
    // A state is recorded only once the queue and a target exist.
    if (impl.stateChanged || impl.queued == impl.queueLimit)
        return false;
    const VertexChecks checks(impl, textured);
    raster::QueuedTriangle& q = impl.queue[impl.queued];
    q.v[0] = ToVertex(vertices[0]);
    q.v[1] = ToVertex(vertices[1]);
    q.v[2] = ToVertex(vertices[2]);
    const uint8_t flags = checks.Of(q.v[0]) & checks.Of(q.v[1]) & checks.Of(q.v[2]);
    if ((flags & kDrawnAsIs) != kDrawnAsIs)
        return false;
    q.state = static_cast<uint32_t>(impl.stateCount - 1);
    q.textured = textured;
    ++impl.queued;
    if (impl.queued % kAheadCheck == 0 && HandOverNow(impl, impl.queued)) [[unlikely]]
        DrawAhead(impl);
    return true;
}

} // namespace

void Device3D::Draw(PrimitiveKind kind, const ColorVertex* vertices, int count)
{
    if (count == 3 && vertices && QueueLoneTriangle(*impl_, vertices, false)) [[likely]]
        return;
    impl_->EnsureStorage();
    DrawTriangles(*this, *impl_, state_, kind, vertices, count, false);
}

void Device3D::Draw(PrimitiveKind kind, const TexturedVertex* vertices, int count)
{
    if (count == 3 && vertices && QueueLoneTriangle(*impl_, vertices, true)) [[likely]]
        return;
    impl_->EnsureStorage();
    DrawTriangles(*this, *impl_, state_, kind, vertices, count, true);
}

namespace {

// The bands of rows a queued triangle may touch, first | last << 16, or kNoBands when it lies wholly
// off the target. Read from its vertices as queued: snapping moves a vertex by at most 1/32 of a pixel,
// so with a margin of 1/8 the bands hold every row its set-up can cover, and a band holding a row it
// does not cover draws nothing there.
inline uint32_t BandsOf(const raster::QueuedTriangle& q, int width, int height)
{
    constexpr float kMargin = 0.125f;
    const float minX = std::min({q.v[0].x, q.v[1].x, q.v[2].x}),
                maxX = std::max({q.v[0].x, q.v[1].x, q.v[2].x});
    const float minY = std::min({q.v[0].y, q.v[1].y, q.v[2].y}),
                maxY = std::max({q.v[0].y, q.v[1].y, q.v[2].y});
    // Queued vertices lie inside the guard band, so every value here converts to int exactly.
    if (!(maxX + kMargin >= 0.0f && minX - kMargin <= float(width - 1)))
        return kNoBands;
    const int top = std::max(int(std::ceil(minY - kMargin)), 0);
    const int bottom = std::min(int(std::floor(maxY + kMargin)), height - 1);
    if (top > bottom)
        return kNoBands;
    return uint32_t(top / kBandRows) | uint32_t(bottom / kBandRows) << 16;
}

// Sorts one chunk of the queue into the bands of rows its triangles may touch (a counting sort over
// the bands the chunk touches) and marks it ready for the band drawers. Each drawer sets up the
// triangles of its band itself, into its own scratch: a set-up shared through memory costs more in
// cache misses between threads than setting up the few triangles that cross bands twice.
void BinChunk(FlushJob& job, int chunk)
{
    Device3D::Impl& impl = *job.impl;
    const size_t begin = size_t(chunk) * kBinChunk;
    const size_t end = std::min(begin + kBinChunk, job.queued);
    uint32_t firstBand = 0xFFFFu, lastBand = 0;
    for (size_t i = begin; i < end; ++i) {
        const raster::QueuedTriangle& q = job.queue[i];
        uint32_t range = BandsOf(q, impl.color.width, job.rows);
        impl.sharedSetup[i] = 0;
        if (range != kNoBands && (range >> 16) - (range & 0xFFFF) >= kSharedSetupBands) {
            raster::TriangleSetup& s = impl.setups[i];
            if (raster::SetUpTriangle(q, job.states[q.state], impl.color.width, job.rows, s)) {
                range = uint32_t(s.top / kBandRows) | uint32_t(s.bottom / kBandRows) << 16;
                impl.sharedSetup[i] = 1;
            } else {
                range = kNoBands;
            }
        }
        impl.queueBands[i] = range;
        if (range == kNoBands)
            continue;
        firstBand = std::min(firstBand, range & 0xFFFF);
        lastBand = std::max(lastBand, range >> 16);
    }
    ChunkBins& bins = impl.chunkBins[chunk];
    bins.firstBand = firstBand;
    bins.lastBand = lastBand;
    if (firstBand <= lastBand) {
        const uint32_t span = lastBand - firstBand + 1;
        std::vector<uint32_t>& start = bins.start;
        start.assign(size_t(span) + 1, 0);
        for (size_t i = begin; i < end; ++i) {
            const uint32_t range = impl.queueBands[i];
            if (range == kNoBands)
                continue;
            for (uint32_t b = (range & 0xFFFF) - firstBand; b <= (range >> 16) - firstBand; ++b)
                ++start[b];
        }
        // Each band's end, then each band's triangles placed from its end backwards: start is left
        // holding the bands' beginnings.
        for (uint32_t b = 1; b < span; ++b)
            start[b] += start[b - 1];
        start[span] = start[span - 1];
        if (bins.items.size() < start[span])
            bins.items.resize(start[span]);
        for (size_t i = end; i-- > begin;) {
            const uint32_t range = impl.queueBands[i];
            if (range == kNoBands)
                continue;
            for (uint32_t b = (range & 0xFFFF) - firstBand; b <= (range >> 16) - firstBand; ++b)
                bins.items[--start[b]] = static_cast<uint32_t>(i) | (impl.sharedSetup[i] ? kSharedItem : 0);
        }
    }
    bins.ready.store(job.serial, std::memory_order_release);
    // Empty: only orders the mark before any drawer's look under the mutex (see ChunkBins::binned).
    {
        const std::lock_guard<std::mutex> lock(bins.mutex);
    }
    bins.binned.notify_all();
}

// Asks for the target lines of a small triangle's rows ahead of drawing it: on a frame of small
// triangles scattered over the screen the rows come from memory, and waiting for them costs more than
// the drawing. Wide triangles are left alone and tall ones have only their first rows asked for.
// A band's drawer asks only for the rows inside its band, [rowBegin, rowEnd).
void PrefetchTargets(const Device3D::Impl& impl, const raster::TriangleSetup& s, int rowBegin = 0,
                     int rowEnd = 0x7FFFFFFF)
{
    constexpr int kRows = 16, kColumns = 64;
    if (s.right - s.left >= kColumns)
        return;
    const int first = std::max(s.top, rowBegin);
    const int last = std::min({s.bottom, first + kRows - 1, rowEnd - 1});
    const size_t pixelBytes = impl.color.format == ColorFormat::Rgb565 ? 2 : 4;
    for (int y = first; y <= last; ++y) {
        const char* row =
            static_cast<const char*>(impl.color.pixels) + size_t(y) * impl.color.pitch * pixelBytes;
        const uintptr_t begin =
            reinterpret_cast<uintptr_t>(row + size_t(s.left) * pixelBytes) & ~uintptr_t(63);
        const uintptr_t end = reinterpret_cast<uintptr_t>(row + size_t(s.right) * pixelBytes);
        for (uintptr_t line = begin; line <= end; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
        if (impl.hasDepth) {
            const uint16_t* depthRow = impl.depth.depth + size_t(y) * impl.depth.pitch;
            const uintptr_t dBegin = reinterpret_cast<uintptr_t>(depthRow + s.left) & ~uintptr_t(63);
            const uintptr_t dEnd = reinterpret_cast<uintptr_t>(depthRow + s.right);
            for (uintptr_t line = dBegin; line <= dEnd; line += 64)
                __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
        }
    }
}

// Waits until a chunk another thread is binning is ready: at most one chunk's binning.
void AwaitChunk(const FlushJob& job, ChunkBins& bins)
{
    for (int spin = 0; spin < 4096; ++spin) {
        if (bins.ready.load(std::memory_order_acquire) == job.serial)
            return;
#if defined(__SSE2__)
        _mm_pause();
#endif
    }
    std::unique_lock<std::mutex> lock(bins.mutex);
    bins.binned.wait(lock, [&] { return bins.ready.load(std::memory_order_acquire) == job.serial; });
}

// Claims a band not yet drawn: from the calling worker's own stretch while it lasts, else from the
// stretch with the most left. One claim an item and as many items as bands, so one is always left.
int TakeBand(FlushJob& job)
{
    const int home = WorkerPool::ThreadIndex() - 1;
    if (home >= 0 && home < job.stretchCount) {
        FlushJob::Stretch& own = job.stretches[home];
        if (own.next.load(std::memory_order_relaxed) < own.end) {
            const int band = own.next.fetch_add(1, std::memory_order_relaxed);
            if (band < own.end)
                return band;
        }
    }
    for (;;) {
        int best = -1, most = 0;
        for (int i = 0; i < job.stretchCount; ++i) {
            const int left = job.stretches[i].end - job.stretches[i].next.load(std::memory_order_relaxed);
            if (left > most) {
                most = left;
                best = i;
            }
        }
        if (best < 0)
            return -1;
        const int band = job.stretches[best].next.fetch_add(1, std::memory_order_relaxed);
        if (band < job.stretches[best].end)
            return band;
    }
}

// The set-ups of the triangles a thread's last band left reaching into the band below, in queue order:
// a thread mostly draws the bands of its stretch one after another, and takes these up there instead
// of setting the same triangles up again. Each thread's own, so never shared.
struct BandCarry {
    uint64_t job = 0; // the id of the job that left them
    int band = -1;    // the band that left them
    std::vector<uint32_t> index;
    std::vector<raster::TriangleSetup> setups;
    // The carry being gathered by the band in hand.
    std::vector<uint32_t> nextIndex;
    std::vector<raster::TriangleSetup> nextSetups;
};

thread_local BandCarry tBandCarry;

// Draws one band of rows: each chunk's triangles in the band, chunk after chunk as they are binned.
void RasterBand(FlushJob& job, int band)
{
    Device3D::Impl& impl = *job.impl;
    const int rowBegin = band * kBandRows;
    const int rowEnd = std::min(rowBegin + kBandRows, job.rows);
    const DepthTarget* depth = impl.hasDepth ? &impl.depth : nullptr;
    BandCarry& carry = tBandCarry;
    // A job's id is never used again, even by a device made where a destroyed one was.
    const bool carried = carry.job == job.id && carry.band == band - 1;
    const size_t carriedCount = carried ? carry.index.size() : 0;
    size_t nextCarried = 0;
    carry.nextIndex.clear();
    carry.nextSetups.clear();
    raster::TriangleSetup setups[2];
    for (int c = 0; c < job.chunks; ++c) {
        ChunkBins& bins = impl.chunkBins[c];
        AwaitChunk(job, bins);
        if (uint32_t(band) < bins.firstBand || uint32_t(band) > bins.lastBand)
            continue;
        const uint32_t* items = bins.items.data();
        const uint32_t at = uint32_t(band) - bins.firstBand;
        const uint32_t begin = bins.start[at], end = bins.start[at + 1];
        // Each triangle is set up (or taken from the carry) one ahead of drawing, so that its rows of the
        // band are asked for while the one before is drawn, as the single thread does.
        auto setUp = [&](uint32_t k, raster::TriangleSetup& scratch) -> const raster::TriangleSetup* {
            // The triangles of a band lie apart in the queue; ask for the ones coming up early.
            if (k + 4 < end) {
                const uint32_t ahead = items[k + 4];
                const char* at = (ahead & kSharedItem)
                                     ? reinterpret_cast<const char*>(&impl.setups[ahead & ~kSharedItem])
                                     : reinterpret_cast<const char*>(&job.queue[ahead]);
                __builtin_prefetch(at);
                __builtin_prefetch(at + 64);
                __builtin_prefetch(at + 128);
            }
            const uint32_t i = items[k];
            // Every carried triangle reaches this band, so it is binned here too, in the same order.
            const raster::TriangleSetup* s = nullptr;
            if (i & kSharedItem) {
                s = &impl.setups[i & ~kSharedItem];
            } else if (nextCarried < carriedCount && carry.index[nextCarried] == i) {
                s = &carry.setups[nextCarried++];
            } else {
                const raster::QueuedTriangle& q = job.queue[i];
                if (!raster::SetUpTriangle(q, job.states[q.state], impl.color.width, job.rows, scratch))
                    return nullptr;
                s = &scratch;
            }
            PrefetchTargets(impl, *s, rowBegin, rowEnd);
            return s;
        };
        const raster::TriangleSetup* s = begin < end ? setUp(begin, setups[begin & 1]) : nullptr;
        for (uint32_t k = begin; k < end; ++k) {
            const raster::TriangleSetup* next = k + 1 < end ? setUp(k + 1, setups[(k + 1) & 1]) : nullptr;
            if (s) {
                raster::RasterizeRows(*s, job.states[s->state], impl.color, depth, rowBegin, rowEnd);
                if (s->bottom >= rowEnd && !(items[k] & kSharedItem)) {
                    carry.nextIndex.push_back(items[k]);
                    carry.nextSetups.push_back(*s);
                }
            }
            s = next;
        }
    }
    std::swap(carry.index, carry.nextIndex);
    std::swap(carry.setups, carry.nextSetups);
    carry.job = job.id;
    carry.band = band;
    job.bandsLeft.fetch_sub(1, std::memory_order_release);
}

void PrepareJob(Device3D::Impl& impl, FlushJob& job, const raster::QueuedTriangle* queue, size_t queued,
                const RenderState* states)
{
    job.impl = &impl;
    job.queue = queue;
    job.queued = queued;
    job.states = states;
    job.rows = impl.color.height;
    job.bands = (impl.color.height + kBandRows - 1) / kBandRows;
    job.chunks = static_cast<int>((queued + kBinChunk - 1) / kBinChunk);
    // Never 0, which the chunks hold before their first binning.
    job.serial = ++impl.jobSerial == 0 ? ++impl.jobSerial : impl.jobSerial;
    static std::atomic<uint64_t> jobIds{0};
    job.id = jobIds.fetch_add(1, std::memory_order_relaxed) + 1;
    job.bandsLeft.store(job.bands, std::memory_order_relaxed);
    // One stretch a worker thread, the caller's share taken from the others as it joins.
    job.stretchCount = std::clamp(impl.workers - 1, 1, std::min(job.bands, FlushJob::kMaxStretches));
    for (int i = 0; i < job.stretchCount; ++i) {
        job.stretches[i].next.store(int(int64_t(job.bands) * i / job.stretchCount),
                                    std::memory_order_relaxed);
        job.stretches[i].end = int(int64_t(job.bands) * (i + 1) / job.stretchCount);
    }
}

// Items of a whole job: the chunks to bin, then the bands.
int JobItems(const FlushJob& job)
{
    return job.chunks + job.bands;
}

void JobItem(void* context, int item)
{
    auto& job = *static_cast<FlushJob*>(context);
    if (item < job.chunks)
        BinChunk(job, item);
    else if (const int band = TakeBand(job); band >= 0)
        RasterBand(job, band);
}

void RasterBandItem(void* context, int)
{
    auto& job = *static_cast<FlushJob*>(context);
    if (const int band = TakeBand(job); band >= 0)
        RasterBand(job, band);
}

// The caller draws with the workers rather than waiting for them.
void FinishDrawingAhead(Device3D::Impl& impl)
{
    if (impl.drawingAhead) {
        WorkerPool::Shared().Join();
        impl.drawingAhead = false;
    }
}

void ResetQueue(Device3D::Impl& impl)
{
    impl.queued = 0;
    impl.stateCount = 0;
    impl.stateChanged = true;
}

// A queue with several threads: handed whole to the workers, which set it up, bin and draw it while
// the calling thread fills the other queue.
void DrawAhead(Device3D::Impl& impl)
{
    FinishDrawingAhead(impl);
    if (impl.queued == 0) {
        ResetQueue(impl);
        return;
    }
    if (!impl.drawingQueue)
        impl.drawingQueue = std::make_unique_for_overwrite<raster::QueuedTriangle[]>(kQueueCapacity);
    impl.queue.swap(impl.drawingQueue);
    impl.states.swap(impl.drawingStates);
    FlushJob& job = impl.job;
    PrepareJob(impl, job, impl.drawingQueue.get(), impl.queued, impl.drawingStates.data());
    WorkerPool::Shared().Start(JobItems(job), impl.workers - 1, JobItem, &job);
    impl.drawingAhead = true;
    ResetQueue(impl);
}

} // namespace

void Device3D::Flush()
{
    Impl& impl = *impl_;
    FinishDrawingAhead(impl);
    if (impl.queued == 0)
        return;
    if (impl.workers == 1) {
        // One thread draws each triangle whole as soon as it is set up: the same pixels in the same
        // order as the bands give, without the queue and bins passing through memory.
        // Each triangle is set up one ahead of drawing, so that its target rows are asked for while
        // the one before is drawn.
        const DepthTarget* depth = impl.hasDepth ? &impl.depth : nullptr;
        raster::TriangleSetup setups[2];
        auto setUp = [&](size_t i, raster::TriangleSetup& setup) {
            const raster::QueuedTriangle& q = impl.queue[i];
            const bool covers =
                raster::SetUpTriangle(q, impl.states[q.state], impl.color.width, impl.color.height, setup);
            if (covers)
                PrefetchTargets(impl, setup);
            return covers;
        };
        bool covers = setUp(0, setups[0]);
        for (size_t i = 0; i < impl.queued; ++i) {
            const raster::TriangleSetup& setup = setups[i & 1];
            const bool nextCovers = i + 1 < impl.queued && setUp(i + 1, setups[(i + 1) & 1]);
            if (covers)
                raster::RasterizeRows(setup, impl.states[setup.state], impl.color, depth, 0,
                                      impl.color.height);
            covers = nextCovers;
        }
        ResetQueue(impl);
        return;
    }
    FlushJob job;
    PrepareJob(impl, job, impl.queue.get(), impl.queued, impl.states.data());
    if (job.chunks == 1) {
        // One chunk gains nothing from sharing its binning; its bands are worth sharing when a few large
        // triangles or many small ones make enough work.
        BinChunk(job, 0);
        const ChunkBins& bins = impl.chunkBins[0];
        const size_t binned = bins.firstBand <= bins.lastBand ? bins.start.back() : 0;
        WorkerPool::Shared().Run(job.bands, binned >= kThreadedMinimum ? impl.workers : 1, RasterBandItem,
                                 &job);
    } else {
        WorkerPool::Shared().Run(JobItems(job), impl.workers, JobItem, &job);
    }
    ResetQueue(impl);
}

} // namespace platform
