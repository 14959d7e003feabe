#pragma once
#include <cstdint>
#include <memory>

#include "framework/Rect.h"
#include "framework/RootObject.h"
#include "platform/Device3D.h"
#include "platform/Surface.h"
#include "render/Matrix.h"

class ClipProjection;
class FontTexture;
class ObjectList;
class PictureResource;
class PString;
class TextLabel;

// The vertex formats every primitive reaches the device in: already transformed, lit and projected.
using ColorVertex = platform::ColorVertex;
using TexturedVertex = platform::TexturedVertex;

// Primitive types of a deferred record.
enum : uint32_t { kPrimitiveTriangleList = 4, kPrimitiveTriangleStrip = 5, kPrimitiveTriangleFan = 6 };

// The 3-D drawing context. Exists only while a 3-D display does; everything that draws through it
// tests gRenderer first. It keeps the current drawing state, the matrix stack and projection, the
// bitmap fonts and label queue, and the pool in which translucent primitives wait for the end of
// the frame. Callers read and write its flags directly.
class Renderer : public RootObject {
  public:
    static constexpr int kMatrixStackSize = 100;
    // A convex quadrilateral cut by all six planes of the view volume keeps at most 10 corners.
    static constexpr int kPolygonVertices = 10;
    static constexpr int kScratchVertices = kPolygonVertices;
    static constexpr int kPickSize = 7;
    static constexpr int kPassMarks = 99;
    static constexpr size_t kPoolSize = 1572864;
    // A record is begun only below this offset: room for the largest record stays free.
    static constexpr size_t kPoolRecordLimit = 1572284;
    static constexpr size_t kAlphaStreamSize = 20000;
    static constexpr int kTextStripHeight = 15;
    static constexpr int kCursorPictureId = 10;
    static constexpr int kFontPictureKind = 1;

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Set-up (after the Application made its 3-D device and surfaces)
    // False when the pick surfaces or the text strip cannot be made; the 3-D display is then given up.
    bool SetUp();
    // Hands the video memory in KB and whether textures may live outside it to the client.
    void ReportVideoMemory();

    // ---- One frame
    // Clears the depth and starts a scene; false when nothing of the frame can be drawn.
    bool BeginFrame(int32_t flags = 0);
    // Draws the queued labels and the translucent primitives far to near, then shows the frame.
    void EndFrame();
    // Draws the translucent primitives kept so far, far to near, and empties the pool: the scene
    // does so at its end, so that what the view lays over it afterwards stays on top.
    void DrawDeferredPool();

    // ---- Drawing state
    void SetColor(float r, float g, float b);
    void SetAlpha(float a);
    void SetTexture(PictureResource* picture);
    void SetColorScale(float s);
    void SetColorScale(float r, float g, float b);
    void GetColorScale(float out[3]) const;
    void ExchangeColorScale(const float* newRgb, float* oldRgb);
    void SetDepthWriteDisabled(bool disabled);
    void ClearMipMapEnable() { mipMapEnable = false; }
    void ClearMipMapRequest() { mipMapRequest = false; }
    // The device takes mip-mapped textures only when both flags are set.
    bool TakesMipMaps() const { return mipMapEnable && mipMapRequest; }
    int32_t MaxTextureSize() const { return maxTextureSize; }
    void SetMaxTextureSize(int32_t size) { maxTextureSize = size; }
    void ResetScreenBounds();
    void TakeScreenBounds(Rect& out);
    uint32_t CurrentColor() const { return currentColor; }
    PictureResource* CurrentTexture() const { return currentTexture; }

    // ---- The defer and submit steps of every primitive: the first count scratch vertices (textured
    // ones when the textured-polygon flag is set) go to the device now, or wait in the deferred pool
    // while the current alpha is below opaque.
    void DeferOrSubmit(int count);
    void Submit(int count);
    // Bytes of the pool in use this frame, and how many records the last deferred pass drew.
    size_t DeferredBytes() const { return poolWrite - pool.get(); }
    int32_t LastDeferredCount() const { return lastDeferredCount; }
    // One record of this frame's pool as it was written: count TexturedVertex records when it has
    // a texture, else count ColorVertex records.
    struct DeferredRecord {
        uint32_t type = 0;
        PictureResource* texture = nullptr;
        uint32_t count = 0;
        const uint8_t* vertices = nullptr;
    };
    // The index-th record of the pool; false past the last.
    bool DeferredRecordAt(int index, DeferredRecord& out) const;

    // ---- Primitives of model space, through the current matrix, in the current texture or, when
    // none is current, the current colour. Each is culled, clipped, picked and projected, then
    // drawn at once or kept for the translucent pass. Textured forms take u, v after each corner's
    // x, y, z; the array forms take the positions and the texture coordinates apart.
    void DrawTriangle(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2,
                      float z2);
    void DrawTriangleRecord(const float* corners);
    void DrawTexturedTriangle(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                              float u1, float v1, float x2, float y2, float z2, float u2, float v2);
    void DrawTriangleArrays(const float* positions, const float* texCoords);
    void DrawQuad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
                  float x3, float y3, float z3);
    void DrawTexturedQuad(float x0, float y0, float z0, float u0, float v0, float x1, float y1, float z1,
                          float u1, float v1, float x2, float y2, float z2, float u2, float v2, float x3,
                          float y3, float z3, float u3, float v3);
    void DrawQuadArrays(const float* positions, const float* texCoords);
    // Runs of n triangles over n + 2 vertices. A run the caller vouches is wholly in view (not
    // partlyOutside) goes to the device up to 20 triangles a call without any test, unless a pick
    // runs or it must wait for the translucent pass; otherwise each triangle goes through every step.
    void DrawTexturedStrip(bool partlyOutside, int32_t n, const float* positions, const float* texCoords);
    void DrawTexturedFan(bool partlyOutside, int32_t n, const float* positions, const float* texCoords);
    void DrawStrip(bool partlyOutside, int32_t n, const float* positions);
    void DrawFan(bool partlyOutside, int32_t n, const float* positions);
    // One coloured triangle of a mesh through every step.
    void DrawMeshTriangle(const float* p0, const float* p1, const float* p2);

    // What reaches a device in one call of the primitives or the translucent pass, for a listener
    // (tests, frame statistics). Exactly one of the vertex pointers is set.
    struct DeviceCall {
        const platform::Device3D* device = nullptr;
        platform::PrimitiveKind kind = platform::PrimitiveKind::TriangleList;
        int count = 0;
        const ColorVertex* colored = nullptr;
        const TexturedVertex* textured = nullptr;
    };
    using DeviceCallListener = void (*)(const DeviceCall& call, void* context);
    void SetDeviceCallListener(DeviceCallListener listener, void* context);
    // What a caller hands to the model-space primitives, before any transform, cull or clip, for
    // a listener (tests that compare a model with its vertex lists). The drawing state of the
    // moment (texture, colour, alpha, culling, winding, pick mode) is read from the renderer.
    enum class ModelPrimitive { Triangle, Quad, Strip, Fan };
    struct ModelCall {
        ModelPrimitive kind = ModelPrimitive::Triangle;
        // Corners handed over: 3, 4, or the run's triangles + 2.
        int vertices = 0;
        bool partlyOutside = true;
        // x, y, z per corner; u, v per corner or null when untextured.
        const float* positions = nullptr;
        const float* texCoords = nullptr;
    };
    using ModelCallListener = void (*)(const ModelCall& call, void* context);
    void SetModelCallListener(ModelCallListener listener, void* context);

    // ---- Matrix stack and projection (angles in degrees)
    void PushMatrix();
    void PopMatrix();
    void LoadIdentity();
    void Translate(float x, float y, float z);
    void TranslateY(float d);
    void TranslateZ(float d);
    void TranslateXY(float x, float y);
    void TranslateXZ(float x, float z);
    void TranslateYZ(float y, float z);
    void Scale(float sx, float sy, float sz);
    void ScaleX(float s);
    void ScaleY(float s);
    void ScaleZ(float s);
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void RotateXY(float a, float b);
    void RotateYX(float a, float b);
    void RotateXZ(float a, float b);
    void RotateZX(float a, float b);
    void RotateYZ(float a, float b);
    void MirrorAxes(bool flipX, bool flipY, bool flipZ);
    void LookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                float upY, float upZ);
    // Camera matrix := the inverse of the current matrix.
    void LoadCameraMatrix();
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    // Field of view across the viewport's width; nothing while picking.
    void SetProjection(int32_t x, int32_t y, int32_t width, int32_t height, float fieldOfView, float nearZ,
                       float farZ);
    // A point through the current matrix into camera space; z becomes the depth in front of the eye.
    void TransformPoint(float& x, float& y, float& z) const;
    // The point (*x, *y, z) to screen pixels in *x and *y; true when it lies in front of the eye
    // and inside the viewport. With clamp an outside position is pulled onto the edge it crossed.
    bool ProjectPoint(float* x, float* y, float z, bool clamp) const;
    // Where an axis-aligned box of the current model space lies against the view volume: 1 wholly
    // inside, 0 partly (or not decided), -1 wholly outside one plane.
    int32_t ClassifyBox(float centreX, float centreY, float centreZ, float halfX, float halfY,
                        float halfZ) const;
    Matrix& Current() { return *currentMatrix; }
    const Matrix& Current() const { return *currentMatrix; }
    int StackDepth() const { return static_cast<int>(currentMatrix - matrixStack); }

    // ---- Clipping: cuts the working polygon (clip form) to the view volume. False when nothing is
    // left; otherwise every vertex has -w <= x', y' <= w and z' >= 0 (and z' <= w while depth
    // writes are on).
    bool ClipPolygonNear();

    // ---- Picking: the cursor's ray becomes the view axis of a 7 x 7 view whose primitives are drawn
    // in their serial numbers. x, y relative to the view's top-left corner; w, h its size. The caller
    // has set the view's viewport and projection and pushed the matrix stack.
    void BeginPick(int32_t x, int32_t y, int32_t w, int32_t h, float fieldOfView, float nearZ, float farZ);
    void ApplyPickRotation();
    // Ends a pass of the scene: primitives drawn before it win over those drawn after.
    void MarkPickPass();
    // Reads the 49 samples back and chooses the primitive of the earliest pass, nearest within it.
    void ResolvePick();
    // The chosen primitive, in the working polygon, records where the view axis meets its plane.
    void RecordPickHit();
    void EndPick();
    // True, with the point in world space, when the last pick located a hit.
    bool GetPickPoint(float& x, float& y, float& z) const;
    // The pass a primitive id belongs to by the marks made so far.
    uint32_t PickPassOf(uint32_t id) const;

    // ---- Text, labels and cursor
    void CreateFont(int n);
    int32_t TextWidth(const PString& text, int32_t font) const;
    // 0 for a null text.
    int32_t TextWidth(const PString* text, int32_t font) const;
    // align: 0 centred, 1 right, any other value left; y is the baseline. During the frame the text
    // is queued and drawn at its end.
    void DrawText(const PString& text, int32_t x, int32_t y, int32_t align, int32_t font, uint8_t r,
                  uint8_t g, uint8_t b);
    void DrawQueuedLabels();
    void DrawLabel(TextLabel& label);
    int QueuedLabelCount() const;
    void CreateCursorPicture();
    void DrawCursor(int32_t x, int32_t y);
    void ShowCursor(bool show);

    // ---- Screen-space shapes (pixel colours in the display's 16-bit format)
    bool ClampToViewport(Rect& rect, uint16_t pixel, ColorVertex out[4]) const;
    void DrawRect2D(const Rect& rect, uint16_t pixel);
    // Fills a screen rectangle of the display with the pixel at once, depth untouched; works in
    // and out of a pick, since it writes the display and not the pick's view.
    void ClearArea(const Rect& rect, uint16_t pixel);
    void DrawRectOutline2D(Rect& rect, uint16_t pixel);
    void DrawLine2D(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel, int32_t width);

    // ---- Fog and the texture level
    // Returns the previous state.
    bool SetFogEnabled(bool on);
    void SetFogColor(float c1, float c2, float c3);
    void SetFogRange(float start, float end, float unused);
    uint32_t GetTextureLevel() const { return textureLevel; }
    void SetTextureLevel(uint32_t level) { textureLevel = level; }
    bool IsTextureMemoryShort() const { return textureShort; }
    void MarkTextureMemoryShort() { textureShort = true; }
    // Writes the level, raises it when texture memory ran short, clears the flag; whether it had.
    bool StepTextureLevel(uint32_t* outLevel);

    // ---- Fields (callers and the primitive routines read and write them directly)
    std::unique_ptr<uint32_t[]> pickColor; // the 7 x 7 pick target (32-bit ids)
    std::unique_ptr<uint16_t[]> pickDepth;
    std::unique_ptr<platform::Device3D> pickDevice;
    platform::SurfaceBuffer textStrip;
    uint32_t currentColor = 0xFFFFFFFF;
    PictureResource* cursorPicture = nullptr;
    FontTexture* fonts[3] = {};
    ObjectList* labels = nullptr;
    ColorVertex colorVertices[kScratchVertices] = {};
    TexturedVertex texturedVertices[kScratchVertices] = {};
    bool mipMapEnable = false;
    bool mipMapRequest = false;
    bool ownCursorWanted = false;
    bool sortIndependent = false;
    bool tableFog = false;
    bool cursorHidden = false;
    uint32_t textureLevel = 0;
    bool textureShort = false;
    float colorScale[3] = {1.0f, 1.0f, 1.0f};
    float viewCentreX = 0.0f, viewCentreY = 0.0f, viewHalfWidth = 0.0f, viewHalfHeight = 0.0f;
    float depthScale = 1.0f, depthOffset = 0.0f, xProjection = 1.0f, yProjection = 1.0f;
    Matrix* currentMatrix = nullptr;
    Matrix cameraMatrix;
    Matrix matrixStack[kMatrixStackSize];
    bool texturedPolygon = false;
    bool backFaceCulling = true;
    bool cullingSense = true;
    bool nearTest = true;
    bool boundsCollecting = false;
    float boundsMinX = 0.0f, boundsMinY = 0.0f, boundsMaxY = 0.0f, boundsMaxX = 0.0f;
    uint32_t polygonCount = 0;
    float polygon[kPolygonVertices][6] = {};
    uint32_t pickMode = 0;
    uint32_t nextPrimitiveId = 0;
    uint32_t chosenId = 0;
    bool pickHit = false;
    bool pickPointValid = false;
    float pickX = 0.0f, pickY = 0.0f, pickZ = 0.0f;
    bool depthWriteDisabled = false;
    float flatDepth[2] = {0.99999f, 0.99999f};
    float pickPitch = 0.0f, pickYaw = 0.0f;
    uint32_t passMarks[kPassMarks] = {};
    uint32_t markCount = 0;
    PictureResource* currentTexture = nullptr;
    std::unique_ptr<uint8_t[]> pool;
    uint8_t* poolWrite = nullptr;
    uint8_t* poolLimit = nullptr;
    int32_t maxTextureSize = 256;
    std::unique_ptr<uint8_t[]> alphaStream;
    uint8_t* alphaPosition = nullptr;
    uint8_t* alphaEnd = nullptr;

  private:
    // The pick target's last pixel centre: a vertex is kept inside it.
    static constexpr float kPickEdge = 6.99f;
    void WidenBounds(float x, float y)
    {
        if (x < boundsMinX)
            boundsMinX = x;
        if (x > boundsMaxX)
            boundsMaxX = x;
        if (y < boundsMinY)
            boundsMinY = y;
        if (y > boundsMaxY)
            boundsMaxY = y;
    }
    // Textured output only from a textured primitive, while a texture is current, outside a pick.
    // With no texture current (a picture that failed to load leaves the untextured drawing that
    // SetColor chose), textured vertices would carry no colour, so the device would draw them white,
    // and a pool record with no texture must hold coloured vertices: such a primitive is drawn in
    // the current colour instead.
    bool DrawsTextured() const { return texturedPolygon && currentTexture && pickMode == 0; }
    // Transform, near-reject, cull, scale and clip steps of a polygon of n corners (3 or 4); u, v
    // come along when texCoords is given.
    void DrawPolygon(int n, const float* const positions[], const float* const texCoords[]);
    // Pick, project, defer and submit steps of the working polygon.
    void FinishPolygon(const ClipProjection& projection);
    bool TakesBatchedPath(bool partlyOutside) const;
    template <typename VertexT>
    void DrawBatched(bool fan, int32_t n, const float* positions, const float* texCoords);
    void DrawRun(bool fan, bool partlyOutside, int32_t n, const float* positions, const float* texCoords);
    void DeviceDraw(platform::Device3D* device, platform::PrimitiveKind kind, const ColorVertex* vertices,
                    int count);
    void DeviceDraw(platform::Device3D* device, platform::PrimitiveKind kind, const TexturedVertex* vertices,
                    int count);
    platform::Device3D* Device() const;
    void DisableTextureStage();
    void WriteScratchColor();
    bool CreatePickDevice();
    void SortDeferred(ObjectList& out);
    void DrawDeferredPrimitive(const uint8_t* record, uint8_t alpha);
    const ColorVertex* LineVertices(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t pixel,
                                    int32_t width, ColorVertex out[4]) const;

    int32_t lastDeferredCount = 0;
    DeviceCallListener callListener = nullptr;
    void* callContext = nullptr;
    void ReportModelCall(ModelPrimitive kind, int vertices, bool partlyOutside, const float* positions,
                         const float* texCoords) const
    {
        if (modelListener)
            modelListener({kind, vertices, partlyOutside, positions, texCoords}, modelContext);
    }
    ModelCallListener modelListener = nullptr;
    void* modelContext = nullptr;
};

extern Renderer* gRenderer;
// True only while the deferred pass draws: textures then take their alpha times the texture factor.
extern bool gTextureAlphaModulate;
// True while the label queue is drawn, so that the text is blitted instead of queued.
extern bool gDrawingLabels;
// The fog state last sent; taken as off before the first change and whenever a renderer is made.
extern bool gFogEnabled;
