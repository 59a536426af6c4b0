// Lines from the environment, the command line and command files.
#include <gtest/gtest.h>

#include "transcript/runner.h"

namespace zv::transcript {
namespace {

std::string banner_then(const std::string& rest) { return kBanner + rest; }

const std::string kUnknownX = "COMMAND ERROR NEAR \"X\"\nUNRECOGNIZED COMMAND CHARACTER\a\n";

const Case kCases[] = {
    {"StartupTextsThenFile", "",
     banner_then("2 = 2  = #2\ninit.cmd>=3\n3 = 3  = #3\nP1U0>\n"),
     {"=2"}, {{"ZARVO", "  @init.cmd"}}, {{"init.cmd", "=3\n"}}},
    {"ErrorInZarvoText", "",
     banner_then("ENVIRONMENT ZARVO = X =1\n" + kUnknownX + "2 = 2  = #2\nP1U0>\n"),
     {"=2"}, {{"ZARVO", "X =1"}}},
    {"ErrorInCommandLineText", "",
     banner_then("COMMAND LINE: X \n" + kUnknownX + "P1U0>\n"), {"X"}},
    {"NoConfigSwitchesAreCutOut", "",
     banner_then("1 = 1  = #1\n2 = 2  = #2\nP1U0>\n"),
     {"/N", "=2"}, {{"ZARVO", "=1 /n"}}},
    {"SwitchMustStandAlone", "",
     banner_then("ENVIRONMENT ZARVO = =1/n\nCOMMAND ERROR NEAR \"=1/n\"\nINVALID VALUE ARGUMENT\a\n"
                 "COMMAND LINE: /n \nCOMMAND ERROR NEAR \"/n\"\nUNRECOGNIZED COMMAND CHARACTER\a\n"
                 "P1U0>\n"),
     {"/n", "/n"}, {{"ZARVO", "=1/n"}}},
    {"QuietWithoutEchoStillShowsErrors", "@f,QN\n",
     banner_then("P1U0>@f,QN\n1 = 1  = #1\nf>X\n" + kUnknownX + "P1U0>\n"),
     {}, {}, {{"f", "=1\nX\n=2\n"}}},
    {"NestedEcho", "@outer\n",
     banner_then("P1U0>@outer\nouter>@inner\ninner>>=1\n1 = 1  = #1\nouter>=2\n2 = 2  = #2\nP1U0>\n"),
     {}, {}, {{"outer", "@inner\n=2\n"}, {"inner", "=1\n"}}},
    {"NoEchoInheritedUntilChanged", "@outer,N\n",
     banner_then("P1U0>@outer,N\ninner>>=1\n1 = 1  = #1\n2 = 2  = #2\nP1U0>\n"),
     {}, {}, {{"outer", "@inner,E\n=2\n"}, {"inner", "=1\n"}}},
    {"SixthLevelIsRefused", "@a1\n=9\n",
     banner_then("P1U0>@a1\na1>@a2\na2>>@a3\na3>>>@a4\na4>>>>@a5\na5>>>>>@a6\n"
                 "TOO MANY COMMAND FILES OPEN\a\nP1U0>=9\n9 = 9  = #9\nP1U0>\n"),
     {}, {},
     {{"a1", "@a2\n=1\n"}, {"a2", "@a3\n"}, {"a3", "@a4\n"}, {"a4", "@a5\n"}, {"a5", "@a6\n"},
      {"a6", "=6\n"}}},
    {"LastLineWithoutLineFeed", "@f\n",
     banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nf>=22 = 2  = #2\nP1U0>\n"), {}, {},
     {{"f", "=1\n=2"}}},
    {"CancelBetweenFileLines", "@f\n\x03=5\n",
     banner_then("P1U0>@f\n[CANCELLED]\nP1U0>=5\n5 = 5  = #5\nP1U0>\n"), {}, {},
     {{"f", "=1\n=2\n"}}},
    {"QuitInFileEndsAtOnce", "@f\n", banner_then("P1U0>@f\nf>QN\n"), {}, {},
     {{"f", "QN\n=1\n"}}},
    {"FileErrors", "@missing\n@f,X\n@.\n",
     banner_then("P1U0>@missing\nCOMMAND ERROR NEAR \"missing\"\n"
                 "CAN'T OPEN COMMAND FILE (No such file or directory)\a\n"
                 "P1U0>@f,X\nCOMMAND ERROR NEAR \"X\"\nINVALID KEYWORD FOR THIS COMMAND\a\n"
                 "P1U0>@.\nCOMMAND ERROR NEAR \".\"\nCAN'T OPEN COMMAND FILE (Is a directory)\a\n"
                 "P1U0>\n"),
     {}, {}, {{"f", "=1\n"}}},
    {"ErrorClosesEveryFile", "@outer\n",
     banner_then("P1U0>@outer\nouter>@inner\ninner>>X\n" + kUnknownX + "P1U0>\n"), {}, {},
     {{"outer", "@inner\n=2\n"}, {"inner", "X\n=1\n"}}},
    // A line over 299 characters comes in pieces.
    {"LongLineInPieces", "@f\n",
     banner_then("P1U0>@f\nf>;" + std::string(298, 'x') + "f>" + std::string(101, 'x') + "\n" +
                 "COMMAND ERROR NEAR \"" + std::string(101, 'x') + "\"\nUNRECOGNIZED COMMAND CHARACTER\a\n" +
                 "P1U0>\n"),
     {}, {}, {{"f", ";" + std::string(399, 'x') + "\n"}}},
    // A zero byte ends the text of its line; bytes above 7Fh are no commands.
    {"ZeroAndHighBytes", "@f\n",
     banner_then("P1U0>@f\nf>=1\n1 = 1  = #1\nf>=3\n3 = 3  = #3\nf>\xff\xfe\n"
                 "COMMAND ERROR NEAR \"\xff\xfe\"\nUNRECOGNIZED COMMAND CHARACTER\a\nP1U0>\n"),
     {}, {}, {{"f", std::string("=1\0=2\n=3\n\xff\xfe\n", 13)}}},
};

class Sources : public ::testing::TestWithParam<Case> {};

TEST_P(Sources, Transcript) { run_case(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, Sources, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zv::transcript
