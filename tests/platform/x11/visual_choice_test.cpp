#include "platform/x11/visual_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

VisualTraits good(unsigned long id) {
  VisualTraits v;
  v.id = id;
  v.xDepth = 24;
  v.trueColor = true;
  v.useGl = v.rgba = v.doubleBuffer = true;
  v.red = v.green = v.blue = 8;
  v.depth = 24;
  return v;
}

TEST(VisualChoice, OnlyDoubleBufferedRgbaWithEnoughBitsQualifies) {
  struct Case {
    const char* what;
    void (*change)(VisualTraits*);
    bool qualifies;
  };
  const Case cases[] = {
      {"the model", [](VisualTraits*) {}, true},
      {"16 depth bits", [](VisualTraits* v) { v->depth = 16; }, true},
      {"no GL", [](VisualTraits* v) { v->useGl = false; }, false},
      {"colour index", [](VisualTraits* v) { v->rgba = false; }, false},
      {"single-buffered", [](VisualTraits* v) { v->doubleBuffer = false; }, false},
      {"5-6-5 colour", [](VisualTraits* v) { v->red = 5, v->green = 6, v->blue = 5; }, false},
      {"15 depth bits", [](VisualTraits* v) { v->depth = 15; }, false},
      {"no depth buffer", [](VisualTraits* v) { v->depth = 0; }, false},
      {"an overlay plane", [](VisualTraits* v) { v->level = 1; }, false},
      {"PseudoColor", [](VisualTraits* v) { v->trueColor = false; }, false},
      {"DirectColor", [](VisualTraits* v) { v->trueColor = false, v->directColor = true; }, true},
      {"10-bit colour", [](VisualTraits* v) { v->red = v->green = v->blue = 10; }, true},
  };
  for (const Case& c : cases) {
    VisualTraits v = good(0x21);
    c.change(&v);
    EXPECT_EQ(visualQualifies(v), c.qualifies) << c.what;
  }
}

TEST(VisualChoice, PrefersPlainOpaqueVisuals) {
  VisualTraits alpha32 = good(0x30);
  alpha32.xDepth = 32;
  alpha32.alpha = 8;
  VisualTraits stencil = good(0x31);
  stencil.stencil = 8;
  VisualTraits multisample = good(0x32);
  multisample.samples = 4;
  VisualTraits depth16 = good(0x33);
  depth16.depth = 16;
  VisualTraits depth32 = good(0x34);
  depth32.depth = 32;
  VisualTraits single = good(0x35);
  single.doubleBuffer = false;
  VisualTraits plain = good(0x40);

  struct Case {
    std::vector<VisualTraits> candidates;
    int expected;
  };
  const Case cases[] = {
      {{}, -1},
      {{single}, -1},
      {{alpha32, plain}, 1},  // no alpha a compositor would show through
      {{alpha32}, 0},         // but it does when it is all there is
      {{stencil, multisample, plain}, 2},
      {{stencil, multisample}, 0},     // extras, then the lower id
      {{depth32, plain, depth16}, 2},  // a 16-bit depth buffer first
      {{depth32, plain}, 1},           // then the fewest bits above
      {{single, depth16}, 1},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(chooseVisual(c.candidates.data(), static_cast<int>(c.candidates.size())), c.expected) << "case " << i;
  }
}

}  // namespace
