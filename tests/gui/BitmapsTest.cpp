/*
 * Loads the button bitmaps at several display scales and reads sizes and pixels back through the
 * global bitmap pointers. Those globals outlive a test, so each test that looks at them first runs
 * the load it depends on; the icon bundle is asked for directly and needs no such load.
 */
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "stkBitmaps.h"

// The cases sit on both sides of each limit: 1.25 still gives 12 pixels and 1.26 gives 18, then
// 1.75 still gives 18 and 1.76 gives 24.
TEST(Bitmaps, DisplayScaleChoosesTheButtonSize) {
    struct Case {
        double scale;
        int pixels;
    };
    const std::vector<Case> cases = {{1.0, 12}, {1.25, 12}, {1.26, 18}, {1.75, 18}, {1.76, 24}, {2.0, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        InitButtonBitmaps(c.scale);
        for (wxBitmap* bitmap : {g_bitmapCancel, g_bitmapPause, g_bitmapResume}) {
            ASSERT_NE(bitmap, nullptr);
            ASSERT_TRUE(bitmap->IsOk());
            EXPECT_EQ(bitmap->GetWidth(), c.pixels);
            EXPECT_EQ(bitmap->GetHeight(), c.pixels);
        }
        // Whatever the scale, both About pictures are there.
        ASSERT_NE(g_bitmapAboutLogo, nullptr);
        EXPECT_EQ(g_bitmapAboutLogo->GetSize(), wxSize(171, 175));
        ASSERT_NE(g_bitmapAboutCredits, nullptr);
        EXPECT_EQ(g_bitmapAboutCredits->GetSize(), wxSize(100, 72));
    }
}

TEST(Bitmaps, ALaterLoadReplacesThePictureInTheSameObject) {
    LoadButtonBitmapsSmall();
    wxBitmap* cancel = g_bitmapCancel;
    LoadButtonBitmapsLarge();
    // The address must stay the same, so that a pointer taken before the second load shows the new
    // picture.
    EXPECT_EQ(g_bitmapCancel, cancel);
    EXPECT_EQ(g_bitmapCancel->GetWidth(), 24);
}

TEST(Bitmaps, ButtonImagesAreRoundWithTransparentCorners) {
    LoadButtonBitmapsLarge();
    for (wxBitmap* bitmap : {g_bitmapCancel, g_bitmapPause, g_bitmapResume}) {
        const wxImage image = bitmap->ConvertToImage();
        ASSERT_TRUE(image.HasAlpha());
        EXPECT_EQ(image.GetAlpha(0, 0), 0);
        EXPECT_EQ(image.GetAlpha(23, 23), 0);
        // In a 24-pixel image (12, 3) is about 8.5 pixels from the centre, inside the disc, while
        // the corner (0, 0) is about 16 away.
        EXPECT_EQ(image.GetAlpha(12, 3), 255);
    }
    // The three buttons look different from each other.
    const wxImage cancel = g_bitmapCancel->ConvertToImage();
    const wxImage pause = g_bitmapPause->ConvertToImage();
    const wxImage resume = g_bitmapResume->ConvertToImage();
    EXPECT_NE(cancel.GetRed(12, 3), pause.GetRed(12, 3));
    EXPECT_NE(pause.GetGreen(12, 3), resume.GetGreen(12, 3));
}

TEST(Bitmaps, ApplicationIconComesInFourSizes) {
    const wxIconBundle icons = GetApplicationIcons();
    ASSERT_EQ(icons.GetIconCount(), 4u);
    for (int size : {16, 32, 48, 128}) {
        SCOPED_TRACE(size);
        // Without a fallback, an icon of another size cannot stand in for a missing one.
        EXPECT_TRUE(icons.GetIcon(wxSize(size, size), wxIconBundle::FALLBACK_NONE).IsOk());
    }
}
