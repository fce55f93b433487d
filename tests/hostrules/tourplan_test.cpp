// The camera tour's timers, parameter values, password entry and the walk
// that decides each screenful.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recorder/hostbook/tourplan.h"

namespace {

TEST(TourPlan, TimerIntervals) {
    // Each stay runs one second short of its setting, with a floor of one second: 60 gives 59 x
    // 1000 = 59000 ms, while 2, 1, 0 and -5 all come out as 1000.
    const struct {
        int stay;
        int ms;
    } stays[] = {{60, 59000}, {15, 14000}, {2, 1000}, {1, 1000}, {0, 1000}, {-5, 1000}, {999, 998000}};
    for (const auto& s : stays) EXPECT_EQ(TourStayIntervalMs(s.stay), s.ms) << s.stay;

    // The total is in minutes and the ticks already used are half seconds: 30 minutes less 1200
    // ticks is 1800000 - 600000 = 1200000 ms. An odd tick is dropped, so 1201 counts as 1200, and
    // ticks beyond the total (5000 against 3600) give 0, not a negative interval.
    const struct {
        int total, ticks, ms;
    } totals[] = {
        {30, 0, 1800000},    {30, 1200, 1200000},  // suspended after 10 minutes
        {30, 1201, 1200000},                       // a half second does not count
        {30, 3600, 0},                             // nothing left: the resume stops at once
        {30, 5000, 0},       {10, 1, 600000},     {0, 0, 0}, {999, 0, 59940000},
    };
    for (const auto& t : totals) EXPECT_EQ(TourTotalIntervalMs(t.total, t.ticks), t.ms) << t.total << " " << t.ticks;
}

TEST(TourPlan, DefaultFileAndParameterTexts) {
    const std::string text(kDefaultTourParams);
    // The 97 bytes include a CR LF after each of the three lines; with bare line feeds the text
    // would be 94 long.
    ASSERT_EQ(text.size(), 97u);
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n"
              "</Param>\r\n");

    // The three texts are read independently, so one bad text does not disturb the others. A text
    // that is not wholly a number, or overflows, falls back to 10, 10 or 8 by field: "6.5", "4x"
    // and " 5" all fail. Signs are read, and no range is applied here: -3 and 0 come through as
    // they are.
    const struct {
        const char *total, *stay, *num;
        int t, s, n;
    } cases[] = {
        {"30", "60", "4", 30, 60, 4},        {"", "", "", 10, 10, 8},
        {"abc", "6.5", "4x", 10, 10, 8},     {"-3", "+7", "1", -3, 7, 1},
        {"99999999999", "0", "8", 10, 0, 8}, {" 5", "5 ", "-", 10, 10, 8},
    };
    for (const auto& c : cases) {
        const TTourParams p = TourParamsFromTexts(c.total, c.stay, c.num);
        EXPECT_EQ(p.TotalMinutes, c.t) << c.total;
        EXPECT_EQ(p.StaySeconds, c.s) << c.stay;
        EXPECT_EQ(p.Pictures, c.n) << c.num;
    }
    // A default-constructed value carries the numbers of the default file (30, 60, 4), which
    // differ from the fallbacks for unreadable texts (10, 10, 8).
    const TTourParams start;
    EXPECT_EQ(start.TotalMinutes, 30);
    EXPECT_EQ(start.StaySeconds, 60);
    EXPECT_EQ(start.Pictures, 4);
}

TEST(TourPlan, SetUpFieldsAndChoices) {
    // The entry must be a whole number of at least 15. The value counts and not the spelling, so
    // "020" passes as 20, while "15." fails for its point.
    const struct {
        const char* text;
        bool accepted;
    } stays[] = {{"15", true}, {"60", true},   {"999", true},  {"14", false}, {"10", false},
                 {"", false},  {"15.", false}, {"1.5", false}, {".", false},  {"020", true}};
    for (const auto& s : stays) EXPECT_EQ(TourStayTextAccepted(s.text), s.accepted) << s.text;

    // A total that is zero or not a whole number is replaced by "30"; a usable one keeps its text.
    // There is no lower limit like that of the stay: "7" stands.
    const struct {
        const char *text, *out;
    } totals[] = {{"", "30"}, {"0", "30"}, {"000", "30"}, {"1.", "30"}, {"45", "45"}, {"7", "7"}};
    for (const auto& t : totals) EXPECT_EQ(TourTotalText(t.text), t.out) << t.text;

    // The result is a position in the order 8, 4, 1. A number outside these three, such as 6,
    // selects position 0, the same as 8.
    const struct {
        const char* num;
        int choice;
    } nums[] = {{"8", 0}, {"4", 1}, {"1", 2}, {"6", 0}, {"x", 0}, {"", 0}};
    for (const auto& n : nums) EXPECT_EQ(TourPictureChoice(n.num), n.choice) << n.num;

    // A text that is no number, such as "yes", counts as chosen, but a readable number other than
    // 1 does not.
    const struct {
        const char* play;
        bool chosen;
    } plays[] = {{"1", true}, {"0", false}, {"2", false}, {"yes", true}, {"", true}, {"-1", false}};
    for (const auto& p : plays) EXPECT_EQ(TourChannelChosen(p.play), p.chosen) << p.play;
}

TEST(TourPlan, MaskedPasswordEntry) {
    // A "*" at position i of the editor stands for character i of the stored password, and other
    // characters are taken as typed. With "ab" stored, "**c" gives "abc"; the third "*" of "***"
    // has no stored character behind it and becomes "0".
    const struct {
        const char *editor, *stored, *password, *check;
    } cases[] = {
        {"a", "", "a", ""},
        {"*b", "a", "ab", ""},   // two typed characters, the first shown as "*"
        {"**", "ab", "ab", ""},  // the shown "**" keeps what was typed
        {"**c", "ab", "abc", ""},
        {"*", "ab", "a", ""},      // Backspace
        {"***", "ab", "ab0", ""},  // a "*" past the stored end
        {"", "ab", "", "IDM_M125"},
        {"******x", "abcdef", "abcdefx", "IDM_M126"},
        {"x*****", "abcdef", "xbcdef", ""},
    };
    for (const auto& c : cases) {
        const std::string p = TourMaskedEntry(c.editor, c.stored);
        EXPECT_EQ(p, c.password) << c.editor;
        // The check runs on the rebuilt password, not on the editor's text. Six characters
        // ("xbcdef") pass and seven ("abcdefx") give IDM_M126.
        EXPECT_EQ(TourPasswordCheck(p), c.check) << c.editor;
    }
}

// A wall of nine windows driven by the walk: every step fills idle windows,
// the stay timer closes them and moves on.
struct Wall {
    // TTourOpen's indexes point into this list, so it must stay unchanged between the steps of one
    // walk.
    std::vector<TTourHost> hosts;
    // Step looks results up by the channel's name alone, such as "A2".
    std::map<std::string, int> results;  // "host/channel" -> open result; 0 when absent
    int windows = 9;
    // Holds the current step's successful opens and doubles as the count of busy windows.
    std::vector<std::string> shown;
    // Grows by one for each open, failed ones included, and is not cleared between steps.
    std::vector<std::string> passwords;
    // Each open's result comes later, as a worker's does: the step waits and resumes.
    bool async = false;

    // The num a host claims and the channel elements it really has are set separately, so a case
    // can make them disagree. Character c of `chosen` marks channel c + 1: "0100" on host B
    // chooses B2 alone, and channels past the end of the string are not chosen.
    static TTourHost Host(const std::string& name, int num, int channels, const std::string& chosen) {
        TTourHost h{name, "10.0.0." + name, num, {}};
        for (int c = 0; c < channels; ++c)
            h.Channels.push_back(
                {name + std::to_string(c + 1), c < static_cast<int>(chosen.size()) && chosen[c] == '1' ? "1" : "0"});
        return h;
    }

    // One step: the screenful as "host:ch,ch" (or the end's name).
    std::string Step(TTourWalk& walk) {
        // Emptying the list plays the part of the stay timer closing the windows before the next
        // screenful.
        shown.clear();
        int late = 0;
        bool underWay = false;
        // Which window is free does not matter to these tests: 0 means there is one, -1 means the
        // screenful is complete. A failed open adds nothing to `shown`, so its window is offered
        // again to the next channel.
        const auto freeWindow = [&] {
            EXPECT_FALSE(underWay) << "a window asked for while an open is under way";
            return static_cast<int>(shown.size()) < std::min(walk.Pictures, windows) ? 0 : -1;
        };
        const auto open = [&](const TTourOpen& o) {
            EXPECT_FALSE(underWay) << "two opens under way";
            const TTourHost& h = hosts[o.HostIndex];
            const std::string name = h.Channels[o.ChannelIndex].Name;
            passwords.push_back(*o.Password);
            const auto r = results.find(name);
            const int result = r == results.end() ? 0 : r->second;
            // In the async mode the name is listed before the walk learns the result. That cannot
            // upset the window count, since freeWindow reports a failure if it is asked while the
            // open is under way.
            if (result == 0) shown.push_back(name);
            if (!async) return result;
            late = result;
            underWay = true;
            return kTourOpenUnderWay;
        };
        TTourStepEnd end = walk.Step(hosts, freeWindow, open);
        // The flag has to be cleared before Resume, because Resume goes on with the same screenful
        // and may ask for a window and start the next open, which sets the flag and `late` again.
        while (end == TTourStepEnd::Waiting) {
            EXPECT_TRUE(underWay);
            underWay = false;
            end = walk.Resume(late, hosts, freeWindow, open);
        }
        switch (end) {
            case TTourStepEnd::NothingYet:
                return "M83";
            case TTourStepEnd::ConnectFailed:
                return "M83 connect";
            case TTourStepEnd::NothingThisPass:
                return "retry";
            case TTourStepEnd::Waiting:
            case TTourStepEnd::Shown:
                break;
        }
        // The walk's Index must still be on the host whose channels were just opened. The ends
        // that show nothing have returned above, so an empty host list is not indexed here.
        std::string s = hosts[walk.Index].Name + ":";
        for (size_t i = 0; i < shown.size(); ++i) s += (i ? "," : "") + shown[i];
        return s;
    }
};

TEST(TourPlan, ScreenfulsOverTheHostBook) {
    const std::string all16(16, '1');
    const struct {
        const char* name;
        std::vector<TTourHost> hosts;
        int pictures;
        std::map<std::string, int> results;
        // One text per step, and the list's length sets how many steps are run. In the results, 1
        // and 3 pass over a channel, while 2 ends the tour even though A1 was already open.
        std::vector<std::string> steps;
    } cases[] = {
        {"sixteen channels at four pictures, then the next recorder, then the wrap",
         {Wall::Host("A", 16, 16, all16), Wall::Host("B", 4, 4, "0100")},
         4,
         {},
         {"A:A1,A2,A3,A4", "A:A5,A6,A7,A8", "A:A9,A10,A11,A12", "A:A13,A14,A15,A16", "B:B2", "A:A1,A2,A3,A4"}},
        {"hosts without chosen channels are skipped",
         {Wall::Host("A", 4, 4, "0000"), Wall::Host("B", 4, 4, "1010"), Wall::Host("C", 2, 2, "00"),
          Wall::Host("D", 2, 2, "01")},
         4,
         {},
         {"B:B1,B3", "D:D2", "B:B1,B3"}},
        {"one picture a screenful",
         {Wall::Host("A", 2, 2, "11"), Wall::Host("B", 2, 2, "10")},
         1,
         {},
         {"A:A1", "A:A2", "B:B1", "A:A1"}},
        {"eight pictures",
         {Wall::Host("A", 16, 16, all16)},
         8,
         {},
         {"A:A1,A2,A3,A4,A5,A6,A7,A8", "A:A9,A10,A11,A12,A13,A14,A15,A16", "A:A1,A2,A3,A4,A5,A6,A7,A8"}},
        {"a refused login passes over its channel",
         {Wall::Host("A", 4, 4, "1111")},
         4,
         {{"A2", 1}},
         {"A:A1,A3,A4", "A:A1,A3,A4"}},
        {"a connection error stops the tour", {Wall::Host("A", 4, 4, "1111")}, 4, {{"A2", 2}}, {"M83 connect"}},
        {"nothing showable before the first picture",
         {Wall::Host("A", 2, 2, "11"), Wall::Host("B", 2, 2, "00")},
         4,
         {{"A1", 1}, {"A2", 3}},
         {"M83"}},
        {"a num above the channel elements reads those there are",
         {Wall::Host("A", 9, 3, "111")},
         4,
         {},
         {"A:A1,A2,A3", "A:A1,A2,A3"}},
        {"an empty host book", {}, 4, {}, {"M83"}},
    };
    // Opens that end at once, and opens whose results come later: the same screenfuls.
    for (const bool async : {false, true})
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (async ? " (results later)" : ""));
        Wall wall;
        wall.async = async;
        wall.hosts = c.hosts;
        wall.results = c.results;
        TTourWalk walk;
        walk.Begin(0, c.pictures, TourHostNames(wall.hosts),
                   std::vector<std::string>(TourHostNames(wall.hosts).size(), "pw"));
        std::vector<std::string> got;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // The stay runs out between screenfuls, so the first step has none before it.
            if (i > 0) walk.StayOver();
            got.push_back(wall.Step(walk));
            // Both M83 ends stop the tour, while "retry" would go on. Stopping early leaves `got`
            // shorter than the expected steps, which the comparison then reports.
            if (got.back().rfind("M83", 0) == 0) break;
        }
        EXPECT_EQ(got, c.steps);
    }
}

TEST(TourPlan, EveryChannelFailingAfterTheFirstPictureEndsTheStepForTheStayTimer) {
    Wall wall;
    wall.hosts = {Wall::Host("A", 2, 2, "11"), Wall::Host("B", 2, 2, "11")};
    TTourWalk walk;
    walk.Begin(0, 4, TourHostNames(wall.hosts), {"pa", "pb"});
    EXPECT_EQ(wall.Step(walk), "A:A1,A2");
    // These results take effect after a picture has been shown, so a whole pass without success
    // yields "retry" where the same failures at the start would yield M83.
    wall.results = {{"A1", 1}, {"A2", 1}, {"B1", 3}, {"B2", 1}};
    walk.StayOver();
    EXPECT_EQ(wall.Step(walk), "retry");
    walk.StayOver();
    EXPECT_EQ(wall.Step(walk), "retry");
    wall.results.clear();
    walk.StayOver();
    const std::string again = wall.Step(walk);
    // Either host may come first after the failed passes; what matters is that its full screenful
    // appears.
    EXPECT_TRUE(again == "A:A1,A2" || again == "B:B1,B2") << again;
    // Each host's channels are opened with that host's own password.
    for (const std::string& p : wall.passwords) EXPECT_TRUE(p == "pa" || p == "pb");
}

TEST(TourPlan, ResumeAndNamesOfTwoHosts) {
    Wall wall;
    // The two hosts named "A" choose different channels, so the step's text tells them apart:
    // "A:A1" can only be the third host, as the first would show "A:A1,A2".
    wall.hosts = {Wall::Host("A", 2, 2, "11"), Wall::Host("B", 2, 2, "01"), Wall::Host("A", 2, 2, "10")};
    EXPECT_EQ(TourHostNames(wall.hosts), (std::vector<std::string>{"A", "B", "A"}));
    TTourWalk walk;
    // A resume begins at the host it was showing, from its first channel; the
    // password of a name is the first entered for it.
    walk.Begin(1, 4, TourHostNames(wall.hosts), {"p1", "p2", "p3"});
    EXPECT_EQ(wall.Step(walk), "B:B2");
    walk.StayOver();
    EXPECT_EQ(wall.Step(walk), "A:A1");
    // The third host is opened with "p1", the first password given for the name "A", and not with
    // "p3" from its own position.
    EXPECT_EQ(wall.passwords, (std::vector<std::string>{"p2", "p1"}));
    // More than a hundred hosts all take part.
    std::vector<TTourHost> many;
    for (int i = 0; i < 130; ++i) many.push_back(Wall::Host("H" + std::to_string(i), 1, 1, "1"));
    EXPECT_EQ(TourHostNames(many).size(), 130u);
}

}  // namespace
