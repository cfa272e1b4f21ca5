// Top-level windows show the program's icon: a form's class takes the module's "MAINICON"
// (this test program carries the program's icon) as the system's large and small icon, each the
// icon's own image of that size; child controls' classes take none.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "tests/toolkit/Support.h"
#include "toolkit/Panel.h"
#include "tools/BmpFile.h"

namespace zarvo::toolkit {
namespace {

// The 32-bit BGRA pixels of an icon as drawn, top row first, and its side.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

IconPixels PixelsOf(HICON icon) {
  IconPixels result;
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return result;
  BITMAP bitmap{};
  ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
  result.width = bitmap.bmWidth;
  result.height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(format.bmiHeader);
  format.bmiHeader.biWidth = bitmap.bmWidth;
  format.bmiHeader.biHeight = -bitmap.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  result.pixels.resize(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
  HDC screen = ::GetDC(nullptr);
  ::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), result.pixels.data(),
              &format, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return result;
}

// The module's icon image of exactly `size` pixels, as its RT_ICON resource stores it (a PNG or
// a bitmap), read by the picture generator's own reader rather than the system's.
IconPixels ResourceImage(int size) {
  IconPixels result;
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC group = ::FindResourceW(module, L"MAINICON", RT_GROUP_ICON);
  if (!group) return result;
  auto* directory = static_cast<BYTE*>(::LockResource(::LoadResource(module, group)));
  const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
  HRSRC image = ::FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
  if (!image) return result;
  const std::span<const std::uint8_t> bytes(
      static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, image))),
      ::SizeofResource(module, image));
  pictures::IconImage stored;
  try {
    stored = pictures::DecodeIconImage(bytes, size);
  } catch (const pictures::BmpError& error) {
    ADD_FAILURE() << "the " << size << "-pixel image: " << error.what();
    return result;
  }
  result.width = result.height = stored.size;
  for (const pictures::Rgba& pixel : stored.pixels) {
    result.pixels.push_back(static_cast<std::uint32_t>(pixel.alpha) << 24 |
                            static_cast<std::uint32_t>(pixel.red) << 16 |
                            static_cast<std::uint32_t>(pixel.green) << 8 | pixel.blue);
  }
  return result;
}

TEST(WindowIcon, AFormsClassShowsTheModulesIconImageOfTheSystemsSizes) {
  auto form = testing::MakeTestForm();
  HWND window = form->Handle();
  const struct {
    const char* name;
    int index;
    int metric;
  } cases[] = {{"large", GCLP_HICON, SM_CXICON}, {"small", GCLP_HICONSM, SM_CXSMICON}};
  for (const auto& c : cases) {
    const auto icon = reinterpret_cast<HICON>(::GetClassLongPtrW(window, c.index));
    ASSERT_NE(icon, nullptr) << c.name;
    const int size = ::GetSystemMetrics(c.metric);
    const IconPixels shown = PixelsOf(icon);
    EXPECT_EQ(shown.width, size) << c.name;
    EXPECT_EQ(shown.height, size) << c.name;
    // Drawn from the icon's own image of that size, not scaled from another.
    const IconPixels stored = ResourceImage(size);
    ASSERT_EQ(stored.width, size) << c.name << ": the icon has no " << size << "-pixel image";
    EXPECT_TRUE(shown.pixels == stored.pixels) << c.name;
  }
  Application().SetMainForm(nullptr);
}

TEST(WindowIcon, ChildControlsClassesHaveNone) {
  auto form = testing::MakeTestForm();
  TPanel panel(nullptr);
  panel.SetParent(form.get());
  EXPECT_EQ(::GetClassLongPtrW(panel.Handle(), GCLP_HICON), 0);
  EXPECT_EQ(::GetClassLongPtrW(panel.Handle(), GCLP_HICONSM), 0);
  panel.SetParent(nullptr);
  Application().SetMainForm(nullptr);
}

}  // namespace
}  // namespace zarvo::toolkit
