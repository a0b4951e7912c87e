// Test fixture for the font builtins: sprite 0 "spr_digits", 10 frames of
// 8 x 12, and fonts 0 and 1 made from it (characters from '0' and from 'A'),
// the builtins set up.
#pragma once

#include <gtest/gtest.h>

#include "builtins/builtin_test_support.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"

class DigitFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    builtin_test::SetUpBuiltins();
    Sprite_Init();
    Font_FreeAll();
    m_digits.width = 8;
    m_digits.height = 12;
    m_digits.frameCount = 10;
    Sprite_Put(0, &m_digits, "spr_digits", false);
    ASSERT_EQ(Font_AddFromSprite(0, '0', false, 1), 0);
    ASSERT_EQ(Font_AddFromSprite(0, 'A', false, 1), 1);
  }
  void TearDown() override {
    Font_FreeAll();
    Sprite_Init();
  }
  CSprite m_digits;
};
