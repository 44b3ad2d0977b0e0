// The About window: the version line and the licence text, found in each of its places relative
// to the start-up folder or beside the executable, in UTF-8 or UTF-16 with a byte-order mark.

#include <string>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/regex.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stattext.h>

#include "TestHelpers.h"
#include "base/stkHelpers.h"
#include "stkFrameAbout.h"
#include "stkResourcePaths.h"

namespace {

class About : public stkFrameAbout {
  public:
    About() : stkFrameAbout(nullptr) {}
    using stkFrameAbout::m_labelVersion;
    using stkFrameAbout::m_notebook;
    using stkFrameAbout::m_textLicense;
};

// The program started in root/a/b/c, its executable in root/prefix/bin: every place of the licence
// lies inside root.
class AboutWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        startup = root.File("a/b/c");
        wxFileName::Mkdir(startup, 0755, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(root.File("prefix/bin"), 0755, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(root.File("prefix/share/stavik"), 0755, wxPATH_MKDIR_FULL);
        previousStartup = GetStartupFolder();
        SetStartupFolder(startup);
        SetExecutableFolder(root.File("prefix/bin"));
    }
    void TearDown() override {
        SetStartupFolder(previousStartup);
        SetExecutableFolder(wxEmptyString);
    }

    // Writes the file at the place (relative to the start-up folder).
    void Put(const std::string& place, const std::string& bytes) {
        wxFileName name(wxString::FromUTF8(startup + "/" + place));
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        wxFileName::Mkdir(name.GetPath(), 0755, wxPATH_MKDIR_FULL);
        ASSERT_TRUE(stktest::WriteFileBytes(name.GetFullPath().utf8_string(), bytes));
    }

    stktest::TempDir root;
    std::string startup;
    wxString previousStartup;
};

}  // namespace

TEST_F(AboutWindow, VersionLineReadsVersionAndTheThreePartVersion) {
    About* window = new About();  // destroyed below
    const wxString label = window->m_labelVersion->GetLabel();
    EXPECT_EQ(label, "Version " + GetVersion());
    EXPECT_TRUE(wxRegEx("^Version [0-9]+\\.[0-9]+\\.[0-9]+$").Matches(label)) << label;
    EXPECT_EQ(window->GetTitle(), "About Stavik");
    ASSERT_EQ(window->m_notebook->GetPageCount(), 2u);
    EXPECT_EQ(window->m_notebook->GetPageText(0), "Credits");
    EXPECT_EQ(window->m_notebook->GetPageText(1), "License");
    EXPECT_EQ(window->m_notebook->GetSelection(), 0);
    window->Destroy();
}

TEST_F(AboutWindow, LicenceIsFoundInEachOfItsPlaces) {
    const char* const places[] = {"../license.txt", "build/cpack/license.txt", "../build/cpack/license.txt",
                                  "../../build/cpack/license.txt", "../../../build/cpack/license.txt"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        Put(place, std::string("Licence found in ") + place + "\nsecond line");
        EXPECT_EQ(stkFrameAbout::GetLicenseText(), std::string("Licence found in ") + place + "\nsecond line\n");
        About* window = new About();  // destroyed below
        EXPECT_EQ(window->m_textLicense->GetValue(), std::string("Licence found in ") + place + "\nsecond line\n");
        window->Destroy();
        wxFileName name(wxString::FromUTF8(startup + "/" + place));
        name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        wxRemoveFile(name.GetFullPath());
    }
}

// Started from any folder, the program finds the copy the build puts beside it, or the one an
// installation puts under share/stavik; the places of the start-up folder come first.
TEST_F(AboutWindow, LicenceBesideTheExecutableIsFoundWhereverTheProgramStarted) {
    struct Case {
        const char* file;  // relative to root/prefix
        const char* text;
    };
    const Case cases[] = {{"share/stavik/license.txt", "installed"}, {"bin/license.txt", "built"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(stktest::WriteFileBytes(root.File("prefix/") + c.file, std::string(c.text) + "\n"));
        About* window = new About();  // destroyed below
        EXPECT_EQ(window->m_textLicense->GetValue(), std::string(c.text) + "\n");
        window->Destroy();
    }
    Put("../license.txt", "started beside it\n");
    EXPECT_EQ(stkFrameAbout::GetLicenseText(), "started beside it\n");
}

TEST_F(AboutWindow, FirstPlaceThatExistsWins) {
    Put("../../build/cpack/license.txt", "third\n");
    Put("build/cpack/license.txt", "first\n");
    EXPECT_EQ(stkFrameAbout::GetLicenseText(), "first\n");
}

TEST_F(AboutWindow, Utf16LicenceWithByteOrderMarkIsReadAsText) {
    // "Lizenz – Müller" and a second line, in UTF-16 little-endian with its mark and Windows line ends.
    const std::u16string text = u"Lizenz \u2013 M\u00fcller\r\nzweite Zeile\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    Put("../license.txt", bytes);
    EXPECT_EQ(stkFrameAbout::GetLicenseText(), wxString::FromUTF8("Lizenz \xE2\x80\x93 M\xC3\xBCller\nzweite Zeile\n"));
}

TEST_F(AboutWindow, Latin1LicenceWithoutMarkFallsBackToTheSystemEncoding) {
    Put("../license.txt", "Gen\xE8ve\n");
    const wxString text = stkFrameAbout::GetLicenseText();
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_TRUE(text.EndsWith("\n"));
}

TEST_F(AboutWindow, NoLicenceLeavesThePageEmpty) {
    EXPECT_EQ(stkFrameAbout::GetLicenseText(), "");
    About* window = new About();  // destroyed below
    EXPECT_EQ(window->m_textLicense->GetValue(), "");
    window->Destroy();
}
