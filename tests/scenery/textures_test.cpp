#include "scenery/textures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "character/catalogue.h"
#include "runtime/platform_services.h"
#include "runtime/scene_state.h"
#include "support/trace_capture.h"

namespace {

TEST(BitmapTextureSize, PowerOfTwoFromTheSmallerSide) {
  const struct {
    int m, s;
  } cases[] = {
      {512, 512},  {256, 256},   {480, 256},  // a 640 x 480 picture gives 256
      {508, 256},  {509, 512},   {511, 512},  // just below a power of two is lifted to it
      {1016, 512}, {1017, 1024}, {1024, 1024}, {1025, 1024}, {2047, 2048}, {1, 1},
      {2, 2},      {3, 2},       {4, 4},       {0, 0},       {-3, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(bitmapTextureSize(c.m), c.s) << "m = " << c.m;
}

// An indexed texture resource as the generator lays it out.
struct IndexedResource {
  std::vector<unsigned char> bytes;

  IndexedResource(int width, int height, int headerSize = 48) {
    size_t pixels = static_cast<size_t>(width) * height;
    bytes.assign(16 + headerSize + pixels + 1024, 0);
    std::memcpy(bytes.data(), "TEX1", 4);
    // This total covers the picture header, the pixels and the palette, but not the 16 bytes
    // before it.
    put32(16, static_cast<uint32_t>(headerSize + pixels + 1024));
    put32(20, 1024);
    put32(24, static_cast<uint32_t>(pixels));
    put16(28, static_cast<uint32_t>(headerSize));
    put16(30, 256);
    bytes[34] = 3;
    bytes[35] = 5;
    put16(36, static_cast<uint32_t>(width));
    put16(38, static_cast<uint32_t>(height));
  }
  // Numbers are stored with the low byte first whatever the machine's own byte order, and no
  // alignment is needed.
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  void put16(size_t at, uint32_t v) {
    bytes[at] = static_cast<unsigned char>(v);
    bytes[at + 1] = static_cast<unsigned char>(v >> 8);
  }
  // Both offsets are read back from the header bytes, so they follow a changed header size. Change
  // the sizes first and fill in pixels or palette afterwards.
  size_t pixelsAt() const { return 16 + (bytes[28] | bytes[29] << 8); }
  size_t paletteAt() const { return pixelsAt() + (bytes[24] | bytes[25] << 8 | bytes[26] << 16); }
};

// Decodes and hands back the pixels as a vector (empty when rejected).
std::vector<unsigned char> decode(const std::vector<unsigned char>& bytes, size_t length, int* w, int* h) {
  // The caller owns the returned buffer and must release it with std::free. Copying it into a
  // vector first keeps the tests free of that duty, and the sizes are read only once the result is
  // known not to be null.
  unsigned char* rgba = decodeIndexedTexture(bytes.data(), length, w, h);
  if (!rgba) return {};
  std::vector<unsigned char> out(rgba, rgba + static_cast<size_t>(*w) * *h * 4);
  std::free(rgba);
  return out;
}

TEST(DecodeIndexedTexture, PaletteInStoredOrderAlphaAsStored) {
  IndexedResource r(4, 2);
  // A palette whose entries are not in any sorted order.
  for (int n = 0; n < 256; ++n) {
    unsigned char* e = &r.bytes[r.paletteAt() + 4 * n];
    e[0] = static_cast<unsigned char>(255 - n);
    // The product wraps at 256, so entry 200 stores 1400 - 5 * 256 = 120. The expected value below
    // is cast in the same way.
    e[1] = static_cast<unsigned char>(n * 7);
    e[2] = static_cast<unsigned char>(n ^ 0x5a);
    // Entry 9 breaks the pattern so that the first pixel has alpha 128, a value a decoder that
    // stretched alpha would change.
    e[3] = static_cast<unsigned char>(n == 9 ? 128 : n);
  }
  const unsigned char indices[8] = {9, 0, 255, 1, 128, 9, 3, 200};
  std::memcpy(&r.bytes[r.pixelsAt()], indices, 8);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba = decode(r.bytes, r.bytes.size(), &w, &h);
  ASSERT_EQ(rgba.size(), 32u);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  for (int i = 0; i < 8; ++i) {
    int n = indices[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(rgba[4 * i + 0], 255 - n);
    EXPECT_EQ(rgba[4 * i + 1], static_cast<unsigned char>(n * 7));
    EXPECT_EQ(rgba[4 * i + 2], n ^ 0x5a);
    EXPECT_EQ(rgba[4 * i + 3], n == 9 ? 128 : n);
  }
  EXPECT_EQ(rgba[3], 128);  // row 0 is stored row 0, alpha not rescaled
}

TEST(DecodeIndexedTexture, EmbeddedSizes) {
  // The boy's and the girl's resources: 5184 and 17472 bytes.
  const struct {
    int side;
    size_t length;
  } cases[] = {{64, 5184}, {128, 17472}};
  for (const auto& c : cases) {
    IndexedResource r(c.side, c.side);
    // For side 64 the sum is 16 + 48 + 4096 + 1024 = 5184; for side 128 it is 16 + 48 + 16384 +
    // 1024 = 17472.
    ASSERT_EQ(r.bytes.size(), c.length);
    int w = 0, h = 0;
    EXPECT_EQ(decode(r.bytes, r.bytes.size(), &w, &h).size(), static_cast<size_t>(c.side) * c.side * 4);
    EXPECT_EQ(w, c.side);
    EXPECT_EQ(h, c.side);
  }
}

TEST(DecodeIndexedTexture, LargerPictureHeaderMovesThePixels) {
  IndexedResource r(2, 2, 64);
  // With a 64-byte header the pixels start at 80 instead of 64. A decoder that assumed 48 bytes
  // would read a zero index and miss the 77 in palette entry 1.
  r.bytes[r.pixelsAt()] = 1;
  r.bytes[r.paletteAt() + 4] = 77;
  int w = 0, h = 0;
  std::vector<unsigned char> rgba = decode(r.bytes, r.bytes.size(), &w, &h);
  ASSERT_EQ(rgba.size(), 16u);
  EXPECT_EQ(rgba[0], 77);
}

TEST(DecodeIndexedTexture, Rejections) {
  const struct {
    const char* what;
    size_t at;  // field to change
    int width;  // 4 or 2 bytes
    uint32_t value;
  } cases[] = {
      {"palette size 0", 20, 4, 0},
      {"image type not 5", 35, 1, 4},
      {"palette of 16 colours", 20, 4, 64},
      {"palette size not 1024", 20, 4, 2048},
      {"fewer pixel bytes than pixels", 24, 4, 63},
      {"more pixel bytes than pixels", 24, 4, 65},
      {"pixel data size wrapping 32 bits", 24, 4, 0xffffffffu},
      {"picture header shorter than its fields", 28, 2, 20},
      {"picture header pushing the palette past the end", 28, 2, 49},
      {"width 0", 36, 2, 0},
      {"height 0", 38, 2, 0},
      {"absurd width", 36, 2, 65535},
      {"absurd height", 38, 2, 65535},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IndexedResource r(8, 8);
    if (c.width == 4) r.put32(c.at, c.value);
    if (c.width == 2) r.put16(c.at, c.value);
    if (c.width == 1) r.bytes[c.at] = static_cast<unsigned char>(c.value);
    int w = -7, h = -7;
    EXPECT_EQ(decodeIndexedTexture(r.bytes.data(), r.bytes.size(), &w, &h), nullptr);
    EXPECT_EQ(w, -7);  // sizes left alone
    EXPECT_EQ(h, -7);
  }
}

TEST(DecodeIndexedTexture, TruncatedBuffers) {
  IndexedResource r(8, 8);
  const size_t full = r.bytes.size();
  // The full size is 16 + 48 + 64 + 1024 = 1152. The lengths lie around the borders: 40 is the end
  // of the size fields, 64 the start of the pixels, 128 the start of the palette, and the last
  // lacks a single palette byte.
  const size_t lengths[] = {0, 1, 16, 39, 40, 63, 64, 64 + 63, 64 + 64, full - 1024, full - 1};
  for (size_t length : lengths) {
    // A copy of exactly that length, so that any read past it is caught.
    std::vector<unsigned char> cut(r.bytes.begin(), r.bytes.begin() + static_cast<long>(length));
    int w = -7, h = -7;
    EXPECT_EQ(decodeIndexedTexture(cut.data(), cut.size(), &w, &h), nullptr) << "length " << length;
  }
  EXPECT_EQ(decodeIndexedTexture(nullptr, 100, nullptr, nullptr), nullptr);
  int w = 0, h = 0;
  EXPECT_EQ(decode(r.bytes, full, &w, &h).size(), 256u);  // the whole of it is fine
}

// Platform services for the failure paths, which reach no GL call.
int bitmapCalls = 0;
// Succeeds when asked for width 0, the natural size, and fails for any other. Its 640 x 480
// picture makes the loader ask again for 256 x 256, the size for a smaller side of 480.
bool failingSecondLoad(int32_t, int width, int, BitmapPixels* out) {
  ++bitmapCalls;
  if (width != 0) return false;
  out->width = 640;
  out->height = 480;
  out->rgb.assign(640 * 480 * 3, 0);
  return true;
}
bool noResource(const char*, int32_t, const unsigned char**, size_t*) { return false; }
// Kept outside badResource because the lookup hands out a pointer into it, which must stay valid
// after the function returns.
std::vector<unsigned char> badTexture;
bool badResource(const char* type, int32_t, const unsigned char** data, size_t* length) {
  if (std::strcmp(type, "Texture") != 0) return false;
  *data = badTexture.data();
  *length = badTexture.size();
  return true;
}

int32_t askedTexture = -1;
bool recordingLookup(const char* type, int32_t id, const unsigned char**, size_t*) {
  if (std::strcmp(type, "Texture") == 0) askedTexture = id;
  return false;
}

class TextureLoaderFailures : public testing::Test {
 protected:
  void SetUp() override {
    saved = platformServices();
    sceneState = SceneState{};
    bitmapCalls = 0;
  }
  void TearDown() override {
    installPlatformServices(saved);
    sceneState = SceneState{};
  }
  PlatformServices saved;
};

TEST_F(TextureLoaderFailures, NoLoaderOrNoBitmapLeavesTheName) {
  // Empty services have no bitmap loader at all. The name starts at 42 so that a write on the
  // failure path, even of 0, would show.
  installPlatformServices(PlatformServices{});
  uint32_t name = 42;
  EXPECT_FALSE(loadBitmapTexture(120, &name));
  EXPECT_EQ(name, 42u);

  PlatformServices s;
  s.loadBitmap = failingSecondLoad;
  installPlatformServices(s);
  EXPECT_FALSE(loadBitmapTexture(120, &name));
  EXPECT_EQ(name, 42u);
  EXPECT_EQ(bitmapCalls, 2);  // natural size, then 256 x 256
}

TEST_F(TextureLoaderFailures, CharacterTextureMissingOrRejected) {
  const struct {
    int character;
    ResourceLookup lookup;
    int messages;
  } cases[] = {
      {1, noResource, 1},  {2, noResource, 1},
      {1, badResource, 1}, {0, badResource, 0},  // no character, no texture and no message
      {3, badResource, 0},
  };
  IndexedResource palette16(4, 4);
  palette16.put32(20, 64);
  badTexture = palette16.bytes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    PlatformServices s;
    s.findResource = c.lookup;
    installPlatformServices(s);
    sceneState.settings.characterType = c.character;
    uint32_t name = 0;
    TraceCapture capture;
    loadCharacterTexture(&name);
    EXPECT_EQ(name, 0u);
    EXPECT_EQ(capture.count("texture resource load error\n"), c.messages);
    EXPECT_EQ(static_cast<int>(capture.lines().size()), c.messages);
  }
}

TEST_F(TextureLoaderFailures, CharacterTextureIsTheOneItsRowNames) {
  const struct {
    int character;
    int32_t resource;
  } cases[] = {{1, 134}, {2, 131}};
  PlatformServices s;
  s.findResource = recordingLookup;
  installPlatformServices(s);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    EXPECT_EQ(characterCatalogue[c.character].textureResource, c.resource);
    askedTexture = -1;
    sceneState.settings.characterType = c.character;
    uint32_t name = 0;
    TraceCapture capture;
    loadCharacterTexture(&name);
    EXPECT_EQ(askedTexture, c.resource);
  }
}

}  // namespace
