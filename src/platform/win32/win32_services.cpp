/*
 * Finds custom resources in the running executable's module, turns its bitmap resources into
 * packed RGB and reads the clock. A resource lookup hands out a pointer into the module's own
 * memory, while a bitmap is copied into the caller's vector and its GDI handle deleted. Both
 * lookups leave their outputs untouched when they fail. installWin32PlatformServices puts the
 * three functions into one table and hands it over.
 */
#include "platform/win32/win32_services.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/win32/saver_logic.h"

namespace {

// Resource ids are 16-bit: anything larger would be taken for a name's
// address.
bool isResourceId(int32_t id) { return id >= 1 && id <= 0xFFFF; }

// The scene's seed: the time in seconds, as the C library gives it.
uint32_t systemSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

}  // namespace

bool findModuleResource(const char* type, int32_t id, const unsigned char** data, size_t* length) {
  if (!type || !isResourceId(id)) return false;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return false;
  const void* bytes = LockResource(loaded);
  if (!bytes) return false;
  *data = static_cast<const unsigned char*>(bytes);
  *length = SizeofResource(module, found);
  return true;
}

bool loadModuleBitmap(int32_t id, int width, int height, BitmapPixels* out) {
  // Width and height must be both zero, for the natural size, or both positive: 64 x 0 is refused.
  if (!isResourceId(id) || width < 0 || height < 0 || (width == 0) != (height == 0)) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION));
  if (!bitmap) return false;

  DIBSECTION section = {};
  int described = GetObjectA(bitmap, sizeof section, &section);
  int w = 0, h = 0;
  // GetObject fills the whole DIBSECTION only for a DIB section; a smaller answer covers just the
  // BITMAP at its start. biHeight is negative for a top-down bitmap, hence the absolute value.
  if (described == static_cast<int>(sizeof section)) {
    w = section.dsBmih.biWidth;
    h = std::abs(section.dsBmih.biHeight);
  } else if (described >= static_cast<int>(sizeof(BITMAP))) {
    w = section.dsBm.bmWidth;
    h = section.dsBm.bmHeight;
  }
  // A row of 5 pixels has 15 bytes and is padded to a stride of 16.
  size_t stride = dibRowStride(w, 24);
  if (w <= 0 || h <= 0 || stride == 0) {
    DeleteObject(bitmap);
    return false;
  }

  // 24-bit rows, top row first.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height makes GetDIBits deliver the top row first.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = static_cast<DWORD>(stride * static_cast<size_t>(h));
  std::vector<unsigned char> bgr(stride * static_cast<size_t>(h));
  HDC screen = GetDC(nullptr);
  int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(h), bgr.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  if (rows != h) return false;
  out->width = w;
  out->height = h;
  out->rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  packBgrRows(bgr.data(), w, h, stride, out->rgb.data());
  return true;
}

void installWin32PlatformServices() {
  PlatformServices services;
  services.findResource = findModuleResource;
  services.loadBitmap = loadModuleBitmap;
  services.nowSeconds = systemSeconds;
  installPlatformServices(services);
}
