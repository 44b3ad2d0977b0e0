/*
 * Checks that resource paths stay anchored to the startup folder set once, wherever the working
 * directory moves later, and that the build's maker, website and contact address hold neutral
 * values.
 */
#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "TestHelpers.h"
#include "stkProjectInfo.h"
#include "stkResourcePaths.h"

TEST(ResourcePaths, PathsStayRelativeToTheStartupFolderAfterTheWorkingDirectoryMoves) {
    // A file dialog moves the working directory; the help book and licence are still found.
    stktest::TempDir root;
    wxFileName::Mkdir(root.File("install/bin"), 0755, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(root.File("elsewhere"), 0755, wxPATH_MKDIR_FULL);
    const wxString previous = wxGetCwd();

    ASSERT_TRUE(wxSetWorkingDirectory(root.File("install/bin")));
    // The relative "." has to become a full path during this call: resolved later, it would mean
    // "elsewhere".
    SetStartupFolder(".");
    ASSERT_TRUE(wxSetWorkingDirectory(root.File("elsewhere")));

    wxFileName expected(root.File("install/fonts"));
    expected.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
    EXPECT_EQ(ResolveStartupPath("../fonts"), expected.GetFullPath());
    EXPECT_EQ(ResolveStartupPath("/etc/hosts"), "/etc/hosts");
    EXPECT_TRUE(GetStartupFolder().EndsWith("install/bin/"));

    // The working directory belongs to the whole process, so it is put back for later tests.
    wxSetWorkingDirectory(previous);
}

TEST(ProjectInfo, MakerAndAddressesAreTheNeutralSettingsOfTheBuild) {
    EXPECT_EQ(GetMakerName(), "The Stavik project");
    EXPECT_TRUE(GetWebsite().StartsWith("https://"));
    EXPECT_TRUE(GetWebsite().Contains(".example.org"));
    EXPECT_TRUE(GetContactEmail().Contains("@"));
}
