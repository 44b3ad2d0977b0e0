#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "base/stkConfig.h"

TEST(Config, WithoutAStoreReadsGiveDefaultsAndWritesAreDropped) {
    wxConfigBase* previous = stkConfig::Set(nullptr);  // owned while detached

    stkConfig::WriteLong("/Processing/ThreadsNb", 12);
    stkConfig::WriteString("/LastOpened", "params.ini");
    EXPECT_EQ(stkConfig::ReadLong("/Processing/ThreadsNb", 4), 4);
    EXPECT_EQ(stkConfig::ReadString("/LastOpened", "none"), "none");
    EXPECT_EQ(stkConfig::ReadBool("/Output/sparse", true), true);
    EXPECT_EQ(stkConfig::ReadDouble("/Processing/Precision", 0.001), 0.001);
    EXPECT_TRUE(stkConfig::Flush());
    // Reading created no store behind our back.
    EXPECT_EQ(wxConfigBase::Get(false), nullptr);

    delete stkConfig::Set(previous);
}

TEST(Config, NumbersInTheCForm) {
    wxStringInputStream empty("");
    wxConfigBase* previous = stkConfig::Set(new wxFileConfig(empty));

    stkConfig::WriteDouble("/Processing/Precision", 1234567.125);
    EXPECT_EQ(stkConfig::ReadDouble("/Processing/Precision", 0), 1234567.125);
    stkConfig::WriteString("/Processing/Precision", "0,5");  // not a number in the C form
    EXPECT_EQ(stkConfig::ReadDouble("/Processing/Precision", 0.25), 0.25);
    // A value that is not finite would slip through range checks: it reads as the default.
    for (const char* text : {"nan", "inf", "-inf"}) {
        stkConfig::WriteString("/Processing/Precision", text);
        EXPECT_EQ(stkConfig::ReadDouble("/Processing/Precision", 0.25), 0.25) << text;
    }
    stkConfig::WriteString("/LogLevel", " 3 ");
    EXPECT_EQ(stkConfig::ReadLong("/LogLevel", 2), 3);
    stkConfig::WriteString("/LogLevel", "verbose");
    EXPECT_EQ(stkConfig::ReadLong("/LogLevel", 2), 2);
    // Beyond the bounds a preference reads as its default, like one that cannot be read.
    for (const char* text : {"0", "1025", "2147483647", "99999999999999999999"}) {
        stkConfig::WriteString("/Processing/ThreadsNb", text);
        EXPECT_EQ(stkConfig::ReadLong("/Processing/ThreadsNb", 4, 1, 1024), 4) << text;
    }
    stkConfig::WriteString("/Processing/ThreadsNb", "1024");
    EXPECT_EQ(stkConfig::ReadLong("/Processing/ThreadsNb", 4, 1, 1024), 1024);

    delete stkConfig::Set(previous);
}
