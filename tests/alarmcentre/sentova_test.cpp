// Sentova run as its own process under wine, the simulator sending the
// recorders' reports to its port: the views, tickers and boxes read through
// the test driver, the log and settings files byte for byte.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/driver/guidriver.h"
#include "tests/support/capture.h"
#include "tests/support/files.h"
#include "tests/support/programfolder.h"
#include "tests/support/recsim.h"
#include "tests/support/smalldisk.h"
#include "tests/support/systemudp.h"
#include "tests/support/wait.h"
#include "tests/alarmcentre/sentova_fixture.h"

namespace {

using namespace sentovatest;

TEST_F(Sentova, WithoutSettingsItWritesTheDefaultFileAndWaitsForStart) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + "Sentova\\settings.xml", bytes));
    EXPECT_EQ(bytes, SettingsXml("4000", "5", "0"));

    // Nothing listens before the operator starts receiving; then port 4000
    // does, and stopping only pauses it: what came meanwhile is read at the
    // next start.
    ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1", 4000));
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    ASSERT_TRUE(WaitForPostedTaken(main_));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=2 capacity=2", 4000));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    EXPECT_EQ(Stamped(WaitRows(ShownView(), 0)), Rows{}) << "the external-alarm view shows first";
    const HWND disks = ChooseView(kDisks);
    ASSERT_TRUE(disks != nullptr);
    EXPECT_EQ(Stamped(WaitRows(disks, 1)), (Rows{{"T", "2", "2"}}));
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    ASSERT_TRUE(WaitForPostedTaken(main_));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=3 capacity=3", 4000));
    EXPECT_TRUE(HoldsFor(500, [&] { return ListViewRows(disks).size() == 1; })) << "stopped";
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    EXPECT_EQ(Stamped(WaitRows(disks, 2)), (Rows{{"T", "3", "3"}, {"T", "2", "2"}}));
    EXPECT_EQ(ListViewRows(RecorderList()), (Rows{{"127.0.0.1"}}));
}

TEST_F(Sentova, WithoutSettingsOnAFullDiskNoFileIsLeftAndTheOperatorIsToldInTheProgramsLanguage) {
    // The settings' folder is a small disk of its own, full before the start.
    ASSERT_TRUE(CreateDirectoryA((dir_ + "Sentova").c_str(), nullptr));
    testsupport::SmallDisk disk(64 << 10, dir_ + "Sentova");
    ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
    const std::string filler = disk.Path() + "filler.bin";
    ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";
    ASSERT_NO_FATAL_FAILURE(Launch());
    MessageBoxInfo box;
    ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, kWaitMs)) << "the full disk was not told";
    const std::string path = dir_ + "Sentova\\settings.xml";
    std::string told = English("ID_SETTINGS_DISK_FULL");
    ASSERT_NE(told.find("%s"), std::string::npos) << told;
    told.replace(told.find("%s"), 2, path);
    EXPECT_EQ(box.text, told);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir_ + "Sentova\\settings.xml*").c_str(), &found);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "left behind: " << found.cFileName;
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
    ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    EXPECT_TRUE(proc_.WaitExit(kWaitMs));
}

TEST_F(Sentova, EachReportLandsInItsViewWithItsTexts) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 signal=0 state=1 event=0"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=3 signal=1 state=2 event=2"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 signal=1 state=0 event=0"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=7 signal=9 state=9 event=9"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 priv=0 ip=10.1.2.3 client=0 login=31622400"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=2 priv=3 ip=10.1.2.4 client=4 login=31622399"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 priv=1 ip=10.1.2.5 client=1 login=0"));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2024-02-29T07:08:09 text=disk full"));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2025-12-31T23:59:58 text=fan"));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=80 capacity=953869"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string ch = English("ID_UDP_MSG3");
    struct Case {
        View view;
        Rows rows;
        bool received = false;   // captions are receipt times
    };
    const Case cases[] = {
        {kChannels,
         {{ch + "8", "", "", ""},
          {ch + "4", English("ID_UDP_STATE3"), English("ID_UDP_EVENT3"), English("ID_UDP_BLIND2")},
          {ch + "1", English("ID_UDP_STATE1"), English("ID_UDP_STATE1"), English("ID_UDP_BLIND2")}}},
        {kUsers,
         {{"2", "10.1.2.4", English("ID_UDP_TYPE5"), English("ID_UDP_PRIVILEGE4"), "2000-12-31 23:59:59"},
          {"1", "10.1.2.5", English("ID_UDP_TYPE2"), English("ID_UDP_PRIVILEGE2"), "2000-01-01 00:00:00"}}},
        {kRunLog, {{"2025-12-31 23:59:58", "fan"}, {"2024-02-29 07:08:09", "disk full"}}},
        {kDisks, {{"T", "953869", "80"}}, true},
        {kExternal, {}, true},
    };
    for (const Case& c : cases) {
        const HWND view = ChooseView(c.view);
        ASSERT_TRUE(view != nullptr) << c.view;
        const Rows rows = WaitRows(view, c.rows.size());
        EXPECT_EQ(c.received ? Stamped(rows) : rows, c.rows) << c.view;
    }
    EXPECT_EQ(StampedLines(Log("RunTimeInfo@127.0.0.1.log")),
              "T\t2024-02-29 07:08:09\tdisk full\r\nT\t2025-12-31 23:59:58\tfan\r\n");
}

TEST_F(Sentova, ChannelStateFromTwoRecordersGoesToEachOnesPanel) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=2 from=127.0.0.2"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=3 from=127.0.0.3"));
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0 state=1 event=1 from=127.0.0.2"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND list = RecorderList();
    EXPECT_EQ(WaitRows(list, 2), (Rows{{"127.0.0.2"}, {"127.0.0.3"}}));
    EXPECT_EQ(ListViewSelected(list), 0) << "the first recorder is selected";
    const HWND view = ChooseView(kChannels);
    ASSERT_TRUE(view != nullptr);
    const std::string ch1 = English("ID_UDP_MSG3") + "1";
    EXPECT_EQ(ListViewRows(view), (Rows{{ch1, English("ID_UDP_STATE2"), English("ID_UDP_EVENT2"), English("ID_UDP_BLIND1")}}));
    // The channel view stays chosen for the next recorder.
    ASSERT_TRUE(SelectListViewRow(list, 1));
    HWND other = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (other = ShownView()) != nullptr && other != view; }, kWaitMs));
    EXPECT_EQ(ListViewRows(other), (Rows{{ch1, English("ID_UDP_STATE4"), English("ID_UDP_STATE1"), English("ID_UDP_BLIND1")}}));
}

TEST_F(Sentova, UserListingRestartsWhenItsCounterGoesBackSharedByRecorders) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=1 ip=1.1.1.1"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=5 id=2 ip=1.1.1.2"));
    ASSERT_NO_FATAL_FAILURE(Send("user counter=7 id=3 ip=2.2.2.3 from=127.0.0.9"));
    // 6 is below the 7 of the other recorder: this recorder's view empties.
    ASSERT_NO_FATAL_FAILURE(Send("user counter=6 id=4 ip=1.1.1.4"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND view = ChooseView(kUsers);
    ASSERT_TRUE(view != nullptr);
    const Rows rows = WaitRows(view, 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "4");
    EXPECT_EQ(rows[0][1], "1.1.1.4");
}
TEST_F(Sentova, ExternalInputsShowTheirChangesByTheirConfiguredNames) {
    // Keys are "通道" in GB2312 and the input number; the file is read with
    // the ANSI API, as it is written.
    const std::string& key = kInputKey;
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "AlarmConfig.ini",
                                       "[DVR IP=127.0.0.1]\r\n" + key + "1=Door*\r\n" + key + "3=*\r\n" + key +
                                           "4=Gate\r\n" + key + "5=X-\r\n[DVR IP=127.0.0.2]\r\n" + key + "2=Other\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND view = ChooseView(kExternal);
    ASSERT_TRUE(view != nullptr);
    const std::string on = English("ID_UDP_MSG1"), off = English("ID_UDP_MSG2");

    struct Step {
        const char* command;
        Rows added;   // newest first
        std::string log;
    };
    const Step steps[] = {
        {"inputs n=6 mask=0x3F",
         {{"T", "6 " + on}, {"T", "Gate" + kRaised}, {"T", "3 " + on}, {"T", "2 " + on}, {"T", "Door" + kRaised}},
         "T\t1 " + on + "\r\nT\t2 " + on + "\r\nT\t3 " + on + "\r\nT\t4 " + on + "\r\nT\t6 " + on + "\r\n"},
        {"inputs n=6 mask=0x3F", {}, ""},
        {"inputs n=6 mask=0x3D", {{"T", "2 " + off}}, "T\t2 " + off + "\r\n"},
        {"inputs n=6 mask=0x20", {{"T", "Gate" + kCleared}, {"T", "3 " + off}, {"T", "Door" + kCleared}},
         "T\t1 " + off + "\r\nT\t3 " + off + "\r\nT\t4 " + off + "\r\n"},
        // Bits above the input count are no events.
        {"inputs n=6 mask=0xFFE0", {}, ""},
        {"inputs n=6 mask=0", {{"T", "6 " + off}}, "T\t6 " + off + "\r\n"},
    };
    Rows rows;
    std::string log;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        rows.insert(rows.begin(), s.added.begin(), s.added.end());
        log += s.log;
        ASSERT_NO_FATAL_FAILURE(ExpectInputStep(s.command, size_t(&s - steps + 1), rows, log));
    }
    // Another recorder's names come from its own section.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=2 from=127.0.0.2"));
    EXPECT_EQ(StampedLines(WaitLog("ExternalAlarm@127.0.0.2.log", 1)), "T\t2 " + on + "\r\n");
}

TEST_F(Sentova, HostileDatagramsLeaveItRunningAndTheNextReportHandled) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    const std::string unterminated(54, 'X');
    const char* const hostile[] = {
        "raw hex=1078 len=0", "raw hex=10", "raw hex=107A len=65", "raw hex=107A len=1500",
        "channel ch=1 len=11", "inputs n=1 mask=1 len=4", "log len=9 text=cut", "user id=9 len=17",
        "disk used=9 len=9", "raw hex=1077000000000000000000000000", "raw hex=107D00000000", "raw hex=FFFF",
        "channel ch=4294967295 signal=2 state=4 event=4", "user counter=1 id=7 priv=4 client=5",
        "inputs n=255 mask=0xFFFF", "raw hex=107A len=64",
    };
    for (const char* h : hostile) ASSERT_NO_FATAL_FAILURE(Send(h));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 noterm text=" + unterminated));
    ASSERT_NO_FATAL_FAILURE(Send("raw hex=4142 from=127.0.0.5"));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-02T03:04:05 text=after"));
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 3)),
              "T\t0-00-00 00:00:00\t\r\nT\t2026-01-01 00:00:00\t" + unterminated +
                  "\r\nT\t2026-01-02 03:04:05\tafter\r\n");
    ASSERT_TRUE(proc_.Running());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    EXPECT_EQ(ListViewRows(RecorderList()), (Rows{{"127.0.0.1"}}))
        << "two bytes of an unknown type from a new address take no row";
    const HWND channels = ChooseView(kChannels);
    ASSERT_TRUE(channels != nullptr);
    EXPECT_EQ(ListViewRows(channels), (Rows{{English("ID_UDP_MSG3") + "4294967296", "", "", ""}}))
        << "codes outside their tables show no text";
    const HWND users = ChooseView(kUsers);
    ASSERT_TRUE(users != nullptr);
    EXPECT_EQ(ListViewRows(users), (Rows{{"7", "0.0.0.0", "", "", "2000-01-01 00:00:00"}}));
    const std::string on = English("ID_UDP_MSG1");
    Rows inputs;
    for (int k = 16; k >= 1; --k) inputs.push_back({"T", std::to_string(k) + " " + on});
    const HWND external = ChooseView(kExternal);
    ASSERT_TRUE(external != nullptr);
    EXPECT_EQ(Stamped(ListViewRows(external)), inputs) << "255 inputs: only the 16 of the mask";
}

// The address `spread` gives the k-th source from 127.0.1.1 (the fourth octet
// carries into the third).
std::string FloodSource(int k) {
    const int n = 1 + k;
    return "127.0." + std::to_string(1 + n / 256) + "." + std::to_string(n % 256);
}

TEST_F(Sentova, SixHundredSourcesLeaveTheNextRecorderHeardAndLogged) {
    // Two bytes from each of six hundred addresses take no place; six hundred
    // reports fill the 500 rows, each newcomer in the place of the one silent
    // longest. Either way the recorder reporting next is shown and logged.
    struct Case {
        const char* flood;
        size_t rows;
        int first;  // the flood's source in the first row, -1: none
    } cases[] = {
        {"raw hex=0000", 1, -1},
        {"disk used=1 capacity=1", 500, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flood);
        DeleteFileA((dir_ + "Sentova\\RunTimeInfo@127.0.0.1.log").c_str());
        ASSERT_NO_FATAL_FAILURE(StartReceiving());
        ASSERT_NO_FATAL_FAILURE(Send(std::string(c.flood) + " from=127.0.1.1 spread=600 count=600"));
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-05-06T07:08:09 text=after the flood"));
        EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1, 120000)),
                  "T\t2026-05-06 07:08:09\tafter the flood\r\n");
        // The log is written as the reports come; the list follows. It is
        // read row by row, so a read while rows still go and come mixes two
        // states: the rows are taken when two reads in a row agree.
        Rows rows, before;
        EXPECT_TRUE(WaitUntil([&] {
            before = std::move(rows);
            rows = ListViewRows(RecorderList());
            return rows == before && rows.size() == c.rows && rows.back() == std::vector<std::string>{"127.0.0.1"};
        }, 120000)) << rows.size();
        if (c.first >= 0 && !rows.empty()) {
            EXPECT_EQ(rows.front(), std::vector<std::string>{FloodSource(c.first)});
            EXPECT_EQ(rows[rows.size() - 2], std::vector<std::string>{FloodSource(599)});
            EXPECT_EQ(ListViewSelected(RecorderList()), 0) << "the row after the selected one taken away";
        }
        ASSERT_TRUE(proc_.Running());
        proc_.Kill();
    }
}

// The count in the information window's caption of the reports it did not
// show; -1 while it says none.
long long NotShownCount(const std::string& caption) {
    const std::string text = English("ID_ALARMINFO_NOTSHOWN");
    const size_t d = text.find("%d");
    if (d == std::string::npos) return -1;
    const std::string before = text.substr(0, d), after = text.substr(d + 2);
    const size_t end = caption.find(after);
    if (end == std::string::npos) return -1;
    size_t at = end;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(caption[at - 1]))) --at;
    if (at == end || at < before.size() || caption.compare(at - before.size(), before.size(), before) != 0) return -1;
    return std::atoll(caption.substr(at, end - at).c_str());
}

TEST_F(Sentova, ARecordersFirstReportAndAlarmShowWhileThousandsOfStrangersFloodAndEveryReportIsLogged) {
    // Run-log reports from 3000 addresses, six times the list's rows, come in
    // rounds (each source once a round) for as long as the test waits. After
    // the first round a recorder sends its first report and then raises an
    // input: both show in the window while the flood goes on, and stay. Every
    // report of the flood is in its source's log; the window says in its
    // caption how many it did not show.
    constexpr int kSources = 3000, kRate = 1000, kAhead = 3;
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    Recsim recorder;
    ASSERT_TRUE(recorder.Start(""));
    const std::string to = " to=127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> rounds;   // the flood's command ids, in order
    bool flooding = true;
    // Keeps kAhead rounds not yet sent to the end.
    auto flood = [&] {
        while (flooding && (rounds.size() < size_t(kAhead) ||
                            sim_.Count("alarm-done id=" + rounds[rounds.size() - kAhead]) > 0)) {
            const std::string reply = sim_.Control("alarm log time=2026-07-08T09:10:11" + to + " from=127.0.1.1 spread=" +
                                                   std::to_string(kSources) + " count=" + std::to_string(kSources) +
                                                   " rate=" + std::to_string(kRate) + " text=round " +
                                                   std::to_string(rounds.size()) + " {n}");
            if (reply.rfind("ok", 0) != 0) return false;
            rounds.push_back(testsupport::Field(reply, "id"));
        }
        return true;
    };
    ASSERT_TRUE(flood());
    ASSERT_FALSE(sim_.Wait("alarm-done id=" + rounds[0], 60000).empty());
    ASSERT_TRUE(flood());

    for (const char* report : {"channel ch=0 state=2", "inputs n=1 mask=1"}) {
        const std::string kind = report;
        const std::string reply = recorder.Control("alarm " + kind.substr(0, kind.find(' ')) + to +
                                                   kind.substr(kind.find(' ')));
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << reply;
        ASSERT_FALSE(recorder.Wait("alarm-done id=" + testsupport::Field(reply, "id")).empty()) << report;
    }
    const HWND list = RecorderList();
    ASSERT_TRUE(list != nullptr);
    int row = -1;
    auto findRow = [&] {
        row = -1;
        const Rows rows = ListViewRows(list);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == std::vector<std::string>{"127.0.0.1"}) row = int(i);
        return row >= 0;
    };
    EXPECT_TRUE(WaitUntil([&] { return flood() && findRow(); }, testsupport::kHangBoundMs))
        << "the recorder's row does not show";
    ASSERT_TRUE(flood());
    ASSERT_GE(row, 0);
    ASSERT_TRUE(SelectListViewRow(list, row));
    const std::string on = English("ID_UDP_MSG1");
    HWND external = ChooseView(kExternal);
    ASSERT_TRUE(external != nullptr);
    EXPECT_TRUE(WaitUntil([&] { return flood() && Stamped(ListViewRows(external)) == Rows{{"T", "1 " + on}}; },
                          testsupport::kHangBoundMs))
        << "the alarm does not show";
    ASSERT_TRUE(flood());
    const HWND channels = ChooseView(kChannels);
    ASSERT_TRUE(channels != nullptr);
    EXPECT_EQ(ListViewRows(channels), (Rows{{English("ID_UDP_MSG3") + "1", English("ID_UDP_STATE3"),
                                             English("ID_UDP_STATE1"), English("ID_UDP_BLIND1")}}));
    long long said = -1;
    EXPECT_TRUE(WaitUntil([&] { return flood() && (said = NotShownCount(GetText(info_))) > 0; },
                          testsupport::kHangBoundMs))
        << GetText(info_);
    EXPECT_EQ(sim_.Count("alarm-done id=" + rounds.back()), 0) << "the flood had ended";

    // The flood ends; every report it sent is in its source's log, in order.
    flooding = false;
    ASSERT_FALSE(sim_.Wait("alarm-done id=" + rounds.back(), 120000).empty());
    long long sent = 0;
    for (const std::string& id : rounds) {
        const std::string done = sim_.Wait("alarm-done id=" + id, 1000);
        EXPECT_EQ(testsupport::Field(done, "failed"), "0") << done;
        sent += std::atoll(testsupport::Field(done, "sent").c_str());
    }
    EXPECT_EQ(sent, (long long)(rounds.size()) * kSources);
    // A datagram the system itself dropped, Sentova's socket queue full while
    // the machine was too busy to let it read, never reached the program; the
    // system counts those. Every report that did reach it is logged: each
    // source's log holds its rounds in order, none twice, and together the
    // logs miss no more than the system dropped (none when it dropped none).
    const long long dropped = testsupport::SystemUdpDrops(uint16_t(port_));
    ASSERT_GE(dropped, 0) << "the system's count of the datagrams dropped at port " << port_ << " cannot be read";
    std::printf("%zu rounds, %lld reports sent, %lld dropped by the system before Sentova read them; the window said "
                "%lld not shown while the flood ran\n",
                rounds.size(), sent, dropped, said);
    std::vector<std::string> logs(kSources);
    long long logged = 0;
    EXPECT_TRUE(WaitUntil([&] {
        logged = 0;
        for (int k = 0; k < kSources; ++k) {
            logs[k] = StampedLines(Log("RunTimeInfo@" + FloodSource(k) + ".log"));
            logged += std::count(logs[k].begin(), logs[k].end(), '\n');
        }
        return logged >= sent - dropped;
    }, testsupport::kHangBoundMs)) << logged << " of " << sent << " logged, " << dropped << " dropped";
    long long missing = 0;
    for (int k = 0; k < kSources; ++k) {
        // The log's lines are the source's rounds in order, some perhaps left
        // out: matched against the rounds one by one.
        const std::string source = FloodSource(k);
        size_t at = 0, r = 0;
        for (; at < logs[k].size() && r < rounds.size(); ++r) {
            const std::string line =
                "T\t2026-07-08 09:10:11\tround " + std::to_string(r) + " " + std::to_string(k) + "\r\n";
            if (logs[k].compare(at, line.size(), line) == 0) at += line.size();
            else ++missing;
        }
        missing += static_cast<long long>(rounds.size() - r);
        ASSERT_EQ(at, logs[k].size()) << source << ": a line out of order, twice or not sent at "
                                      << logs[k].substr(at, 80) << "\nthe log:\n" << logs[k];
    }
    EXPECT_LE(missing, dropped) << "reports that reached Sentova are missing from their logs";
    EXPECT_EQ(logged + missing, sent);
    EXPECT_EQ(StampedLines(Log("ExternalAlarm@127.0.0.1.log")), "T\t1 " + on + "\r\n");
    // The recorder keeps its row and its alarm; the count
    // said is of reports sent.
    ASSERT_TRUE(findRow());
    EXPECT_EQ(Stamped(ListViewRows(external)), (Rows{{"T", "1 " + on}}));
    said = NotShownCount(GetText(info_));
    EXPECT_GT(said, 0);
    EXPECT_LE(said, sent);
    ASSERT_TRUE(proc_.Running());
}

// Rounds of one report from each of `sources` addresses from 127.1.0.1 (the
// fourth octet carrying into the third), sent by the simulator at `rate` a
// second; Keep() queues rounds while fewer than 15 s of them wait, so the
// flood goes on for as long as the test keeps calling it, however long the
// window's driver takes between calls.
class RoundFlood {
public:
    RoundFlood(Recsim& sim, int port, const std::string& report, int sources, int rate)
        : sim_(sim), command_("alarm " + report.substr(0, report.find(' ')) + " to=127.0.0.1:" + std::to_string(port) +
                              " from=127.1.0.1 spread=" + std::to_string(sources) + " count=" +
                              std::to_string(sources) + " rate=" + std::to_string(rate) +
                              report.substr(report.find(' '))),
          ahead_(size_t(std::max(3, 15 * rate / sources))) {}
    bool Keep() {
        while (rounds_.size() < ahead_ || sim_.Count("alarm-done id=" + rounds_[rounds_.size() - ahead_]) > 0) {
            const std::string reply = sim_.Control(command_);
            if (reply.rfind("ok", 0) != 0) return false;
            rounds_.push_back(testsupport::Field(reply, "id"));
        }
        return true;
    }
    const std::vector<std::string>& Rounds() const { return rounds_; }

private:
    Recsim& sim_;
    std::string command_;
    size_t ahead_;
    std::vector<std::string> rounds_;
};

std::string FloodAddress(int k) {
    const int n = 1 + k;
    return "127.1." + std::to_string(n / 256) + "." + std::to_string(n % 256);
}

TEST_F(Sentova, ARealRecordersAlarmIsListedAndLoggedWhileThreeThousandAddressesFloodAlarms) {
    // 3000 addresses send input alarms in rounds, five times the list's rows,
    // with the information window shown; once each has sent its first, a
    // recorder never heard before raises one input, once. Its row comes, its
    // alarm shows in it and is logged, while the flood goes on: with a host
    // book of 20,000 recorders that names it, and at a faster flood without
    // a book.
    constexpr int kSources = 3000;
    const std::string real = "127.200.0.1";
    struct Case {
        int rate;
        int bookHosts;   // 0: no host book
    } cases[] = {{1000, 20000}, {2500, 0}};
    const std::string on = English("ID_UDP_MSG1");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " alarms a second, a book of " + std::to_string(c.bookHosts));
        const std::string bookPath = dir_ + "Korvex.xml";
        DeleteFileA(bookPath.c_str());
        DeleteFileA((dir_ + "Sentova\\ExternalAlarm@" + real + ".log").c_str());
        std::string caption = real;
        if (c.bookHosts) {
            // The flood's addresses first, the recorder's name half way through.
            std::string book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvex SystemName=\"T\">";
            for (int k = 0; k < c.bookHosts; ++k) {
                if (k == c.bookHosts / 2) book += "<Host Name=\"gate\" IP=\"" + real + "\" Port=\"5000\"/>";
                book += "<Host Name=\"dvr " + std::to_string(k) + "\" IP=\"" + FloodAddress(k) + "\" Port=\"5000\"/>";
            }
            book += "</Korvex>\r\n";
            ASSERT_TRUE(testsupport::WriteFile(bookPath, book));
            caption = "gate(" + real + ")";
        }
        ASSERT_NO_FATAL_FAILURE(StartReceiving());
        ASSERT_NO_FATAL_FAILURE(ShowInfo());
        Recsim recorder;
        ASSERT_TRUE(recorder.Start(""));
        RoundFlood flood(sim_, port_, "inputs n=1 mask=1", kSources, c.rate);
        ASSERT_TRUE(flood.Keep());
        ASSERT_FALSE(sim_.Wait("alarm-done id=" + flood.Rounds()[0], 120000).empty());
        ASSERT_TRUE(flood.Keep());

        const std::string reply = recorder.Control("alarm inputs to=127.0.0.1:" + std::to_string(port_) + " from=" +
                                                   real + " n=1 mask=1");
        ASSERT_EQ(reply.rfind("ok", 0), 0u) << reply;
        ASSERT_FALSE(recorder.Wait("alarm-done id=" + testsupport::Field(reply, "id")).empty());
        const HWND list = RecorderList();
        ASSERT_TRUE(list != nullptr);
        // New rows come last: looked for from the end, row by row, so that
        // looking does not load the window it waits for.
        int row = -1;
        auto listed = [&] {
            for (row = ListViewCount(list) - 1; row >= 0; --row)
                if (ListViewRow(list, row) == std::vector<std::string>{caption}) return true;
            return false;
        };
        const std::string logName = "ExternalAlarm@" + real + ".log";
        const std::string logged = "T\t1 " + on + "\r\n";
        EXPECT_TRUE(WaitUntil([&] { return flood.Keep() && StampedLines(Log(logName)) == logged; },
                              testsupport::kHangBoundMs))
            << "not logged; the system dropped " << testsupport::SystemUdpDrops(uint16_t(port_))
            << " datagrams at the port";
        EXPECT_TRUE(WaitUntil([&] { return flood.Keep() && listed(); }, testsupport::kHangBoundMs))
            << "not listed; " << ListViewCount(list) << " rows";
        ASSERT_TRUE(flood.Keep());
        if (row >= 0) {
            ASSERT_TRUE(SelectListViewRow(list, row));
            const HWND external = ChooseView(kExternal);
            ASSERT_TRUE(external != nullptr);
            EXPECT_TRUE(WaitUntil([&] { return flood.Keep() && Stamped(ListViewRows(external)) == Rows{{"T", "1 " + on}}; },
                                  testsupport::kHangBoundMs))
                << "the alarm does not show in its row";
        }
        EXPECT_EQ(sim_.Count("alarm-done id=" + flood.Rounds().back()), 0) << "the flood had ended";
        std::printf("%d a second: %zu rounds queued, %lld datagrams dropped by the system at the port\n", c.rate,
                    flood.Rounds().size(), testsupport::SystemUdpDrops(uint16_t(port_)));
        ASSERT_TRUE(proc_.Running());
        proc_.Kill();
        recorder.Quit();
        // The rounds still queued end with the simulator, not in the next case's port.
        sim_.Quit();
        ASSERT_TRUE(sim_.Start(""));
    }
}

// The lower ticker's lines of the information window.
std::vector<std::string> TickerLines(HWND info) {
    std::vector<std::string> lines;
    for (HWND s : FindChildren(info, Of("Static"))) {
        const std::string t = GetText(s);
        if (IsStamp(t) || t.rfind("127.0.0.1  ", 0) == 0) lines.push_back(t);
    }
    return lines;
}

bool AnyHas(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST_F(Sentova, LogLinesAFullDiskRefusesAreKeptToldAndWrittenOnceThereIsRoom) {
    // Sentova's log folder is a small disk of its own, filled before the
    // reports come: their lines wait, the lower ticker says the log cannot be
    // written, and once the disk has room they go to the file, in order, with
    // no further report to carry them; the ticker says so.
    ASSERT_TRUE(CreateDirectoryA((dir_ + "Sentova").c_str(), nullptr));
    testsupport::SmallDisk disk(256 << 10, dir_ + "Sentova");
    ASSERT_TRUE(disk.Ok()) << "no tmpfs (the test mounts one and must run as root)";
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string filler = disk.Path() + "filler.bin";
    ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";

    std::string lines;
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:0" + n + " text=line " + n));
        lines += "T\t2026-01-01 00:00:0" + n + "\tline " + n + "\r\n";
    }
    const std::string log = "RunTimeInfo@127.0.0.1.log";
    const std::string failed = English("ID_ALARMINFO_LOGFAILED");
    const size_t first = failed.find("%s"), second = failed.find("%s", first + 2);
    ASSERT_NE(second, std::string::npos) << failed;
    const std::string cannot = failed.substr(0, first) + log + failed.substr(first + 2, second - first - 2);
    std::vector<std::string> ticker;
    EXPECT_TRUE(WaitUntil([&] { return AnyHas(ticker = TickerLines(info_), cannot); }, kWaitMs))
        << "the ticker does not say the log cannot be written: " << testing::PrintToString(ticker);
    EXPECT_TRUE(WaitUntil([&] { return AnyHas(ticker = TickerLines(info_), "line 3"); }, kWaitMs))
        << "the reports show while their log waits";
    EXPECT_EQ(Log(log), "") << "nothing of the lines on a full disk";
    ASSERT_TRUE(proc_.Running());

    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    EXPECT_EQ(StampedLines(WaitLog(log, 3, testsupport::kHangBoundMs)), lines) << "kept lines after room came";
    const std::string again = English("ID_ALARMINFO_LOGWRITTEN");
    EXPECT_TRUE(WaitUntil([&] { return AnyHas(ticker = TickerLines(info_), again); }, kWaitMs))
        << testing::PrintToString(ticker);
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:04 text=line 4"));
    lines += "T\t2026-01-01 00:00:04\tline 4\r\n";
    EXPECT_EQ(StampedLines(WaitLog(log, 4)), lines);

    // Full again for longer: far more lines than are kept wait; the oldest
    // are given up and counted, the newest written once there is room, each
    // line whole.
    ASSERT_TRUE(testsupport::FillDisk(filler)) << "the disk did not fill";
    constexpr int kMany = 1000;
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:05 count=" + std::to_string(kMany) + " text=many {n}"));
    // The window has shown them all (the ticker's last few lines give way
    // to each report shown).
    EXPECT_TRUE(WaitUntil([&] { return AnyHas(TickerLines(info_), "many " + std::to_string(kMany - 1)); },
                          testsupport::kHangBoundMs));
    ASSERT_TRUE(DeleteFileA(filler.c_str()));
    // Told with the logs written again, once.
    const std::string lost = English("ID_ALARMINFO_LOGLOST");
    const std::string lostTail = lost.substr(lost.find("%d") + 2);
    std::string lostLine;
    int told = 0;
    EXPECT_TRUE(WaitUntil([&] {
        told = 0;
        for (const std::string& l : TickerLines(info_))
            if (l.find(lostTail) != std::string::npos) lostLine = l, ++told;
        return told > 0;
    }, testsupport::kHangBoundMs)) << testing::PrintToString(TickerLines(info_));
    EXPECT_EQ(told, 1) << testing::PrintToString(TickerLines(info_));
    const std::string said = lostLine.substr(0, lostLine.find(lostTail));
    const size_t digits = said.find_last_not_of("0123456789");
    const int given = std::atoi(said.c_str() + (digits == std::string::npos ? 0 : digits + 1));
    ASSERT_GT(given, 0) << lostLine;
    ASSERT_LT(given, kMany) << lostLine;
    // What the file's last page still held was written at once; of the rest
    // the newest are kept: the lines run from 0 with one gap of the count
    // told, to the last, each whole.
    const std::string after = StampedLines(WaitLog(log, 4 + size_t(kMany - given), testsupport::kHangBoundMs));
    ASSERT_EQ(after.compare(0, lines.size(), lines), 0) << after.substr(0, 400);
    std::vector<int> numbers;
    std::string rest = after.substr(lines.size());
    for (size_t at = 0; at < rest.size();) {
        const std::string head = "T\t2026-01-01 00:00:05\tmany ";
        const size_t end = rest.find("\r\n", at);
        ASSERT_TRUE(end != std::string::npos && rest.compare(at, head.size(), head) == 0) << rest.substr(at, 80);
        const std::string n = rest.substr(at + head.size(), end - at - head.size());
        ASSERT_FALSE(n.empty() || n.find_first_not_of("0123456789") != std::string::npos) << rest.substr(at, 80);
        numbers.push_back(std::atoi(n.c_str()));
        at = end + 2;
    }
    std::vector<int> expected;
    int written = 0;   // the run from 0 before the gap
    while (written < int(numbers.size()) && numbers[size_t(written)] == written) ++written;
    for (int n = 0; n < kMany; ++n)
        if (n < written || n >= written + given) expected.push_back(n);
    EXPECT_EQ(numbers, expected) << "the lines of the second fill, " << given << " given up, " << written
                                 << " written at once";
    proc_.Kill();
}

TEST_F(Sentova, ARunLogTextWithLineBreaksStaysOneLineOfTheLog) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    const std::string forged = "real\r\n2026-01-01 00:00:00\t2000-01-01 00:00:00\tforged\x01";
    std::string hex;
    for (unsigned char b : forged) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-02T03:04:05 hex=" + hex));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-02T03:04:06 text=next"));
    const std::string log = WaitLog("RunTimeInfo@127.0.0.1.log", 2);
    EXPECT_EQ(StampedLines(log),
              "T\t2026-01-02 03:04:05\treal\\r\\n2026-01-01 00:00:00\\t2000-01-01 00:00:00\\tforged\\x01\r\n"
              "T\t2026-01-02 03:04:06\tnext\r\n");
}

TEST_F(Sentova, RunLogFloodsReachTheLogInOrderWhileTheMenuAnswers) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-03-04T05:06:07 count=200 text=burst {n}"));
    const std::string reply = sim_.Control("alarm log to=127.0.0.1:" + std::to_string(port_) +
                                           " time=2026-03-04T05:06:07 count=2000 rate=400 text=flood {n}");
    ASSERT_EQ(reply.rfind("ok", 0), 0u) << reply;
    // The tray menu opens and closes while the flood comes in.
    PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONUP);
    const HWND menu = WaitForPopupMenu(proc_.Pid(), kWaitMs);
    ASSERT_TRUE(menu != nullptr);
    ClosePopupMenu(menu);
    ASSERT_FALSE(sim_.Wait("alarm-done id=" + testsupport::Field(reply, "id"), 60000).empty());
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "T\t2026-03-04 05:06:07\tburst " + std::to_string(i) + "\r\n";
    for (int i = 0; i < 2000; ++i) expected += "T\t2026-03-04 05:06:07\tflood " + std::to_string(i) + "\r\n";
    // A loaded machine works the queue off more slowly than it came.
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 2200, 120000)), expected);
    // The view keeps its newest thousand rows, newest on top; the file keeps them all.
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND runlog = ChooseView(kRunLog);
    ASSERT_TRUE(runlog != nullptr);
    Rows rows;
    EXPECT_TRUE(WaitUntil(
        [&] {
            rows = ListViewRows(runlog);
            return !rows.empty() && rows.front().back() == "flood 1999";
        },
        60000));
    ASSERT_EQ(rows.size(), 1000u);
    EXPECT_EQ(rows.back().back(), "flood 1000");
}

TEST_F(Sentova, FiveHundredRecordersAtAThousandReportsASecondAreAllLoggedInOrder) {
    // Ten rounds from 500 recorders, 1000 reports a second: each round every
    // recorder raises or clears input 1 and sends one run-log line. Every
    // report reaches its recorder's logs in the order sent, while the window
    // shown keeps answering.
    constexpr int kRecorders = 500, kRounds = 10;
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string to = " to=127.0.0.1:" + std::to_string(port_) + " from=127.0.1.1 spread=" +
                           std::to_string(kRecorders) + " count=" + std::to_string(kRecorders) + " rate=1000";
    std::string last;
    for (int round = 0; round < kRounds; ++round) {
        const std::string inputs = sim_.Control("alarm inputs n=1 mask=" + std::to_string(1 - round % 2) + to);
        ASSERT_EQ(inputs.rfind("ok", 0), 0u) << inputs;
        last = sim_.Control("alarm log time=2026-02-03T04:05:06" + to + " text=round " + std::to_string(round) +
                            " {n}");
        ASSERT_EQ(last.rfind("ok", 0), 0u) << last;
    }
    // The window answers throughout (measured; the bound is the benchmark's).
    DWORD slowest = 0;
    int asked = 0;
    const std::string done = "alarm-done id=" + testsupport::Field(last, "id");
    while (sim_.Count(done) <= 0) {
        const DWORD start = GetTickCount();
        DWORD_PTR r = 0;
        ASSERT_TRUE(SendMessageTimeoutA(info_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &r)) << "the window hangs";
        slowest = std::max(slowest, GetTickCount() - start);
        ++asked;
        ASSERT_LT(asked, 100000) << "the flood never ended";
    }
    std::printf("window answered %d times during the flood, slowest %lu ms\n", asked, static_cast<unsigned long>(slowest));

    const std::string on = English("ID_UDP_MSG1"), off = English("ID_UDP_MSG2");
    for (int k = 0; k < kRecorders; ++k) {
        const std::string source = FloodSource(k);
        std::string inputs, runlog;
        for (int round = 0; round < kRounds; ++round) {
            inputs += "T\t1 " + (round % 2 == 0 ? on : off) + "\r\n";
            runlog += "T\t2026-02-03 04:05:06\tround " + std::to_string(round) + " " + std::to_string(k) + "\r\n";
        }
        ASSERT_EQ(StampedLines(WaitLog("ExternalAlarm@" + source + ".log", kRounds, 60000)), inputs) << source;
        ASSERT_EQ(StampedLines(WaitLog("RunTimeInfo@" + source + ".log", kRounds, 60000)), runlog) << source;
    }
    // The window shows them too: the recorders' rows, and the last lines in
    // the tickers. A loaded machine shows them more slowly than they came.
    const HWND recorders = RecorderList();
    DWORD_PTR rows = 0;
    EXPECT_TRUE(WaitUntil([&] {
        return SendMessageTimeoutA(recorders, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &rows) &&
               rows == DWORD_PTR(kRecorders);
    }, 120000)) << rows << " rows";
    const std::string newest = "round " + std::to_string(kRounds - 1) + " " + std::to_string(kRecorders - 1);
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND l : FindChildren(info_, Of("Static")))
            if (GetText(l).find(newest) != std::string::npos) return true;
        return false;
    }, 120000)) << newest;
    ASSERT_TRUE(proc_.Running());
}

TEST_F(Sentova, EveryReportThatReachedItBeforeItIsClosedIsLogged) {
    // A burst from 20 recorders, back to back, while the window shows; it is
    // closed as soon as the last datagram is out, whatever it has shown by
    // then. Each recorder's logs hold every report of the burst, whole lines
    // in the order sent, as one report at a time writes them.
    constexpr int kRecorders = 20, kRounds = 10, kLines = 4;
    struct Case {
        const char* how;
        int third;   // the third octet of the burst's sources
        std::function<void()> close;
    } cases[] = {
        {"the tray menu's quit", 1, [this] { ASSERT_TRUE(ChooseTray(kQuit, [] { return true; })); }},
        {"a close message from outside", 2, [this] { PostMessageA(main_, WM_CLOSE, 0, 0); }},
    };
    const std::string on = English("ID_UDP_MSG1"), off = English("ID_UDP_MSG2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(StartReceiving());
        ASSERT_NO_FATAL_FAILURE(ShowInfo());
        const std::string from = "127.0." + std::to_string(c.third) + ".";
        const std::string to = " to=127.0.0.1:" + std::to_string(port_) + " from=" + from + "1 spread=" +
                               std::to_string(kRecorders);
        std::string last;
        for (int round = 0; round < kRounds; ++round) {
            const std::string inputs = sim_.Control("alarm inputs n=1 mask=" + std::to_string(1 - round % 2) + to +
                                                    " count=" + std::to_string(kRecorders));
            ASSERT_EQ(inputs.rfind("ok", 0), 0u) << inputs;
            last = sim_.Control("alarm log time=2026-02-03T04:05:06" + to + " count=" +
                                std::to_string(kRecorders * kLines) + " text=round " + std::to_string(round) + " {n}");
            ASSERT_EQ(last.rfind("ok", 0), 0u) << last;
        }
        ASSERT_FALSE(sim_.Wait("alarm-done id=" + testsupport::Field(last, "id"), 60000).empty());
        ASSERT_NO_FATAL_FAILURE(c.close());
        DWORD code = 1;
        ASSERT_TRUE(proc_.WaitExit(kWaitMs, &code)) << "it does not end";
        EXPECT_EQ(code, 0u);
        for (int k = 0; k < kRecorders; ++k) {
            const std::string source = from + std::to_string(1 + k);
            std::string inputs, runlog;
            for (int round = 0; round < kRounds; ++round) {
                inputs += "T\t1 " + (round % 2 == 0 ? on : off) + "\r\n";
                for (int line = 0; line < kLines; ++line)
                    runlog += "T\t2026-02-03 04:05:06\tround " + std::to_string(round) + " " +
                              std::to_string(k + line * kRecorders) + "\r\n";
            }
            ASSERT_EQ(StampedLines(Log("ExternalAlarm@" + source + ".log")), inputs) << source;
            ASSERT_EQ(StampedLines(Log("RunTimeInfo@" + source + ".log")), runlog) << source;
        }
    }
}

TEST_F(Sentova, InputNamesFollowTheConfigFileAsItIsEdited) {
    // The names are read as the file is when the report comes: written,
    // changed, marked ignored and taken away again while the program runs.
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string on = English("ID_UDP_MSG1"), off = English("ID_UDP_MSG2");
    const std::string ini = dir_ + "AlarmConfig.ini";
    struct Step {
        const char* name;   // input 1's name in the file; null: no file
        int mask;
        std::vector<std::string> added;   // the row's text, none when ignored
        std::string log;
    } steps[] = {
        {nullptr, 1, {"1 " + on}, "T\t1 " + on + "\r\n"},
        {"Door", 0, {"Door" + kCleared}, "T\t1 " + off + "\r\n"},
        {"Gate", 1, {"Gate" + kRaised}, "T\t1 " + on + "\r\n"},
        {"Gate-", 0, {}, ""},
        {"Gate", 1, {"Gate" + kRaised}, "T\t1 " + on + "\r\n"},
        {nullptr, 0, {"1 " + off}, "T\t1 " + off + "\r\n"},
    };
    Rows rows;
    std::string log;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name ? s.name : "no file");
        if (s.name)
            ASSERT_TRUE(testsupport::WriteFile(ini, "[DVR IP=127.0.0.1]\r\n" + kInputKey + "1=" + s.name + "\r\n"));
        else
            DeleteFileA(ini.c_str());
        for (const std::string& text : s.added) rows.insert(rows.begin(), {"T", text});
        log += s.log;
        ASSERT_NO_FATAL_FAILURE(
            ExpectInputStep("inputs n=1 mask=" + std::to_string(s.mask), size_t(&s - steps + 1), rows, log));
    }
}

// Holds a UDP port as another program would.
struct HeldPort {
    explicit HeldPort(int port) : s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        held = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~HeldPort() { closesocket(s); }
    SOCKET s;
    bool held = false;
};

const char kBindText[] = "Cann't bind socket to specified IP address,fail to start sentova!";

TEST_F(Sentova, AHeldPortIsToldAndTheNextStartTriesAgain) {
    ASSERT_NO_FATAL_FAILURE(Settings(SettingsXml(std::to_string(port_), "5", "0")));
    ASSERT_NO_FATAL_FAILURE(Start());
    {
        HeldPort held(port_);
        ASSERT_TRUE(held.held);
        ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, kWaitMs));
        EXPECT_EQ(box.text, kBindText);
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
    }
    // Receiving stayed off: the start item starts it now.
    ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
    ASSERT_TRUE(WaitForPostedTaken(main_));
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=bound"));
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\tbound\r\n");
}

TEST_F(Sentova, ASecondCopyStartingToReceiveShowsTheBindTextAndEnds) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    // The copy ends before its message loop, with its forms made: it must
    // free them and end cleanly every time, not only when the freed memory
    // happens to hold what it held.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Process second = Process::Start(dir_ + "Sentova.exe", "", dir_);
        ASSERT_TRUE(second.Valid());
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(second.Pid(), box, kWaitMs));
        EXPECT_EQ(box.text, kBindText);
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        DWORD code = 1;
        ASSERT_TRUE(second.WaitExit(kWaitMs, &code));
        EXPECT_EQ(code, 0u);
    }
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=first"));
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\tfirst\r\n");
}

TEST_F(Sentova, CaptionsComeFromTheHostBookAndKeepOneRowPerAddress) {
    ASSERT_TRUE(testsupport::WriteFile(
        dir_ + "Korvex.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvex SystemName=\"T\">"
        "<Host Name=\"first\" IP=\"127.0.0.2\"/><Host Name=\"last\" IP=\"127.0.0.2\"/>"
        "<Host Name=\"gate (east)\" IP=\"127.0.0.3\"/><Host IP=\"127.0.0.4\"/></Korvex>\r\n"));
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    for (const char* from : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.3"})
        ASSERT_NO_FATAL_FAILURE(Send(std::string("log time=2026-01-01T00:00:00 from=") + from + " text=x"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    // The names come as soon as the book is read, which may end after the rows came.
    const Rows named = {{"last(127.0.0.2)"}, {"gate (east)(127.0.0.3)"}, {"127.0.0.4"}};
    Rows rows;
    EXPECT_TRUE(WaitUntil([&] { return (rows = ListViewRows(RecorderList())) == named; }, kWaitMs)) << rows.size();
    // The second row's panel holds both of its reports.
    ASSERT_TRUE(SelectListViewRow(RecorderList(), 1));
    const HWND runlog = ChooseView(kRunLog);
    ASSERT_TRUE(runlog != nullptr);
    EXPECT_EQ(WaitRows(runlog, 2), (Rows{{"2026-01-01 00:00:00", "x"}, {"2026-01-01 00:00:00", "x"}}));
}

// The operator added a host by hand and left out a quote, beside the whole
// copy an earlier save left. Each new recorder's row reads the book: the rows
// are named from the copy, the broken bytes are kept once however many rows
// read them, nothing is written over them, and the lower ticker tells it once,
// in Sentova's texts (a box would hold the reports back until it is closed).
TEST_F(Sentova, ABrokenBookBesideAnOlderCopyNamesTheRowsFromItIsKeptOnceToldOnceAndNotWritten) {
    const std::string path = dir_ + "Korvex.xml";
    const std::string older = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Korvex SystemName=\"T\">\r\n"
                              "<Host Name=\"gate\" IP=\"127.0.0.2\"/>\r\n</Korvex>\r\n";
    std::string broken = older;
    broken.insert(broken.find("</Korvex>"), "<Host Name=\"yard IP=\"127.0.0.3\"/>\r\n");
    ASSERT_TRUE(testsupport::WriteFile(path, broken));
    ASSERT_TRUE(testsupport::WriteFile(path + ".old", older));
    ASSERT_NO_FATAL_FAILURE(StartReceiving("20"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    constexpr int kRecorders = 8;
    Rows expected;
    for (int n = 2; n < 2 + kRecorders; ++n) {
        const std::string from = "127.0.0." + std::to_string(n);
        ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1 from=" + from));
        expected.push_back({n == 2 ? "gate(" + from + ")" : from});
    }
    EXPECT_EQ(WaitRows(RecorderList(), kRecorders), expected);

    std::vector<std::string> kept;
    for (const std::string& name : testsupport::FilesIn(dir_))
        if (name.rfind("Korvex.xml.broken", 0) == 0) kept.push_back(name);
    ASSERT_EQ(kept.size(), 1u) << "kept once per read";
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir_ + kept[0], bytes));
    EXPECT_EQ(bytes, broken);
    ASSERT_TRUE(testsupport::ReadFile(path, bytes));
    EXPECT_EQ(bytes, broken);
    ASSERT_TRUE(testsupport::ReadFile(path + ".old", bytes));
    EXPECT_EQ(bytes, older);

    const std::string said = English("IDM_BOOK_BROKEN") + " " + path + ": ";
    std::vector<std::string> lines;
    EXPECT_TRUE(WaitUntil([&] {
        lines.clear();
        for (HWND label : FindChildren(info_, Of("Static")))
            if (GetText(label).find(said) != std::string::npos) lines.push_back(GetText(label));
        return !lines.empty();
    }, kWaitMs)) << "the ticker does not tell the broken book";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsStamp(lines[0])) << lines[0];
    EXPECT_NE(lines[0].find(English("IDM_BOOK_KEPT") + " " + dir_ + kept[0] + " "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(English("IDM_BOOK_COPY") + " " + path + ".old"), std::string::npos) << lines[0];
}

TEST_F(Sentova, TheSettingsDialogChecksWhatItSaves) {
    ASSERT_NO_FATAL_FAILURE(Settings(SettingsXml(std::to_string(port_), "5", "0")));
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* port;
        const char* counts;
        const char* message;
        const char* portAfter;
        const char* countsAfter;
    };
    const Case cases[] = {
        {"1023", "5", "IDM_M40", "1023", "5"},
        {"10000", "5", "IDM_M40", "10000", "5"},
        {"1024", "0", "ID_SCROLLCOUNT_BEYOND20", "1024", "5"},
        {"9999", "21", "ID_SCROLLCOUNT_BEYOND20", "9999", "5"},
        {"", "", "ID_UPDATE_SUCCEED", "4000", "5"},
        {"1024", "20", "ID_UPDATE_SUCCEED", "1024", "20"},
        {"9999", "1", "ID_UPDATE_SUCCEED", "9999", "1"},
    };
    WindowQuery q;
    q.cls = "TFmSettings";
    q.pid = proc_.Pid();
    for (const Case& c : cases) {
        HWND dialog = nullptr;
        ASSERT_TRUE(ChooseTray(kSettings, [&] { return (dialog = WaitForWindow(q, 3000)) != nullptr; })) << c.port;
        const std::vector<HWND> edits = EditsTopDown(dialog);
        ASSERT_EQ(edits.size(), 2u);
        ASSERT_TRUE(SetText(edits[0], c.port));
        ASSERT_TRUE(SetText(edits[1], c.counts));
        const HWND ok = FindChild(dialog, Of("Button", English("ID_SETPORT_OK").c_str()));
        ASSERT_TRUE(ok != nullptr);
        ClickAsync(ok);
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, kWaitMs)) << c.port;
        EXPECT_EQ(GetWindow(box.hwnd, GW_OWNER), dialog) << "the box is in front of the settings";
        EXPECT_EQ(box.title, English("ID_TITLE_INFO"));
        EXPECT_EQ(box.text, English(c.message)) << c.port << "/" << c.counts;
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        // The dialog puts the fields right after its box has closed.
        WaitUntil([&] { return GetText(edits[0]) == c.portAfter && GetText(edits[1]) == c.countsAfter; },
                  kWaitMs);
        EXPECT_EQ(GetText(edits[0]), c.portAfter);
        EXPECT_EQ(GetText(edits[1]), c.countsAfter);
        if (std::string(c.message) == "ID_UPDATE_SUCCEED") {
            EXPECT_TRUE(WaitForWindowGone(dialog, kWaitMs)) << "saved: the dialog hides";
            std::string bytes;
            ASSERT_TRUE(testsupport::ReadFile(dir_ + "Sentova\\settings.xml", bytes));
            EXPECT_NE(bytes.find(std::string("<UDPPort>") + c.portAfter + "</UDPPort>"), std::string::npos) << bytes;
            EXPECT_NE(bytes.find(std::string("<ScrollCounts>") + c.countsAfter + "</ScrollCounts>"),
                      std::string::npos) << bytes;
            EXPECT_NE(bytes.find("<StartWhenRun>0</StartWhenRun>"), std::string::npos) << bytes;
        } else {
            EXPECT_TRUE(IsShown(dialog)) << "refused: the dialog stays";
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            ASSERT_TRUE(WaitForWindowGone(dialog, kWaitMs));
        }
    }
    // Only digits reach the boxes.
    HWND dialog = nullptr;
    ASSERT_TRUE(ChooseTray(kSettings, [&] { return (dialog = WaitForWindow(q, 3000)) != nullptr; }));
    const HWND port = EditsTopDown(dialog)[0];
    ASSERT_TRUE(SetText(port, ""));
    TypeText(port, "9a-8 ");
    ASSERT_TRUE(WaitForPostedTaken(dialog));
    EXPECT_EQ(GetText(port), "98");
}

TEST_F(Sentova, StartWhenRunFromTheFileStartsReceiving) {
    struct Case {
        std::string file;
        bool receives;
    };
    const Case cases[] = {
        {SettingsXml(std::to_string(port_), "5", "yes"), true},
        {"<settings><a>" + std::to_string(port_) + "</a><b>3</b><c>1</c></settings>", true},
        {SettingsXml(std::to_string(port_), "5", "0"), false},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(Settings(c.file));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=x"));
        if (c.receives) {
            EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\tx\r\n") << c.file;
        } else {
            EXPECT_TRUE(HoldsFor(500, [&] { return Log("RunTimeInfo@127.0.0.1.log").empty(); })) << c.file;
        }
        proc_.Kill();
        DeleteFileA((dir_ + "Sentova\\RunTimeInfo@127.0.0.1.log").c_str());
    }
}

// The local ports of the UDP sockets in this network.
std::vector<int> UdpPorts() {
    std::vector<int> ports;
    for (const UdpSocket& s : UdpSockets()) ports.push_back(s.port);
    std::sort(ports.begin(), ports.end());
    return ports;
}

bool Holds(const std::vector<int>& ports, int port) {
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

// Ends Sentova; its socket on `port` goes with it, before the next case
// counts the sockets.
void EndAndFreePort(Process& proc, int port) {
    ASSERT_TRUE(proc.Running());
    proc.Kill();
    ASSERT_TRUE(proc.WaitExit(kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return !Holds(UdpPorts(), port); }, kWaitMs));
}

TEST_F(Sentova, APortOutOfRangeOrNoPortAtAllOrAnUnreadableFileIsToldAndNothingIsReceived) {
    // A port from the file goes through the dialog's range as a typed one
    // does: 0 would take a port the system picks, 70000 the one it wraps to
    // (4464). A text that is no number names no port, and none is chosen in
    // its place. Until a port in range is saved, nothing listens.
    const std::string path = dir_ + "Sentova\\settings.xml";
    std::string unreadable = English("ID_SETTINGS_UNREADABLE");
    unreadable.replace(unreadable.find("%s"), 2, path);
    const std::string port = std::to_string(port_);
    struct Case {
        std::string file;
        std::string told;
        bool portRefused;   // told again at the start item and when the dialog opens
    };
    const Case cases[] = {
        {SettingsXml("0", "5", "1"), English("IDM_M40"), true},
        {SettingsXml("70000", "5", "1"), English("IDM_M40"), true},
        {SettingsXml("1023", "5", "0"), English("IDM_M40"), true},
        {SettingsXml("abc", "5", "1"), English("IDM_M40"), true},
        {SettingsXml("", "5", "1"), English("IDM_M40"), true},
        {SettingsXml(port + "x", "5", "1"), English("IDM_M40"), true},
        {SettingsXml("-" + port, "5", "1"), English("IDM_M40"), true},
        {"<settings><UDPPort>" + port + "</UDPPort><ScrollCounts>5</ScrollCounts><StartWhenRun>1</StartWhenRun>",
         unreadable, false},
        {"<settings><UDPPort>" + port + "</UDPPort><StartWhenRun>1</StartWhenRun></settings>", unreadable, false},
    };
    auto told = [&](const std::string& text, const std::string& why) {
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, kWaitMs)) << why;
        EXPECT_EQ(box.title, English("ID_TITLE_INFO")) << why;
        EXPECT_EQ(box.text, text) << why;
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DeleteFileA((dir_ + "Sentova\\RunTimeInfo@127.0.0.1.log").c_str());
        ASSERT_NO_FATAL_FAILURE(Settings(c.file));
        const std::vector<int> before = UdpPorts();
        ASSERT_NO_FATAL_FAILURE(Launch());
        ASSERT_NO_FATAL_FAILURE(told(c.told, "at start"));
        ASSERT_NO_FATAL_FAILURE(WaitForWindows());
        ASSERT_TRUE(WaitForPostedTaken(main_));
        EXPECT_EQ(UdpPorts(), before) << "a socket was bound";
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=x", 4464));
        if (c.portRefused) {
            ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
            ASSERT_NO_FATAL_FAILURE(told(English("IDM_M40"), "the start item"));
            EXPECT_EQ(UdpPorts(), before) << "a socket was bound";
            // A port in range, saved in the dialog, is the one it receives on.
            HWND dialog = nullptr;
            WindowQuery q;
            q.cls = "TFmSettings";
            q.pid = proc_.Pid();
            ASSERT_TRUE(ChooseTray(kSettings, [] { return true; }));
            ASSERT_NO_FATAL_FAILURE(told(English("IDM_M40"), "the dialog opening"));
            ASSERT_TRUE((dialog = WaitForWindow(q, kWaitMs)) != nullptr);
            ASSERT_TRUE(SetText(EditsTopDown(dialog)[0], port));
            ClickAsync(FindChild(dialog, Of("Button", English("ID_SETPORT_OK").c_str())));
            ASSERT_NO_FATAL_FAILURE(told(English("ID_UPDATE_SUCCEED"), "saved"));
            ASSERT_TRUE(ChooseTray(kStart, [] { return true; }));
            ASSERT_TRUE(WaitForPostedTaken(main_));
            ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=in range"));
            EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\tin range\r\n");
        } else {
            ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=x"));
            EXPECT_TRUE(HoldsFor(500, [&] { return Log("RunTimeInfo@127.0.0.1.log").empty(); }))
                << "the defaults do not start receiving";
        }
        ASSERT_NO_FATAL_FAILURE(EndAndFreePort(proc_, port_));
    }
}

TEST_F(Sentova, BlanksAroundThePortInTheFileAreNotPartOfIt) {
    // A hand-edited file may put the number on a line of its own: the port
    // is the number, received on without a word, and the dialog shows it.
    const std::string port = std::to_string(port_);
    for (const std::string& text : {" " + port, port + " ", "\n\t\t" + port + "\r\n\t"}) {
        SCOPED_TRACE("\"" + text + "\"");
        DeleteFileA((dir_ + "Sentova\\RunTimeInfo@127.0.0.1.log").c_str());
        ASSERT_NO_FATAL_FAILURE(Settings(SettingsXml(text, "5", "1")));
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=x"));
        EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\tx\r\n");
        const std::vector<int> ports = UdpPorts();
        EXPECT_NE(std::find(ports.begin(), ports.end(), port_), ports.end());
        const int defaultFilePort = 4000;
        if (port_ != defaultFilePort) {
            EXPECT_EQ(std::find(ports.begin(), ports.end(), defaultFilePort), ports.end()) << "the default file's port";
        }
        MessageBoxInfo box;
        EXPECT_FALSE(WaitForMessageBox(proc_.Pid(), box, 0)) << box.text;
        WindowQuery q;
        q.cls = "TFmSettings";
        q.pid = proc_.Pid();
        HWND dialog = nullptr;
        ASSERT_TRUE(ChooseTray(kSettings, [&] { return (dialog = WaitForWindow(q, 3000)) != nullptr; }));
        EXPECT_EQ(GetText(EditsTopDown(dialog)[0]), port);
        ASSERT_NO_FATAL_FAILURE(EndAndFreePort(proc_, port_));
    }
}

TEST_F(Sentova, TheLogButtonsTellWhatIsMissing) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    struct Case {
        const char* button;
        const char* message;
    };
    const Case empty[] = {{"ID_ALARMINFO_BTNRUNLOG", "ID_ALARMINFO_MSGCAP1"},
                          {"ID_ALARMINFO_BTNLOGFILE", "ID_ALARMINFO_MSGCAP1"}};
    const Case noFile[] = {{"ID_ALARMINFO_BTNRUNLOG", "ID_ALARMINFO_MSGCAP2"},
                           {"ID_ALARMINFO_BTNLOGFILE", "ID_ALARMINFO_MSGCAP2"}};
    auto press = [&](const Case& c) {
        ClickAsync(FindChild(info_, Of("Button", English(c.button).c_str())));
        MessageBoxInfo box;
        ASSERT_TRUE(WaitForMessageBox(proc_.Pid(), box, kWaitMs)) << c.button;
        EXPECT_EQ(box.title, English("ID_TITLE_INFO"));
        EXPECT_EQ(box.text, English(c.message)) << c.button;
        ASSERT_TRUE(PressMessageBoxButton(box, "OK"));
        ASSERT_TRUE(WaitForWindowGone(box.hwnd, kWaitMs));
    };
    for (const Case& c : empty) ASSERT_NO_FATAL_FAILURE(press(c));
    ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1"));
    ASSERT_TRUE(WaitUntil([&] { return ListViewRows(RecorderList()).size() == 1; }, kWaitMs));
    for (const Case& c : noFile) ASSERT_NO_FATAL_FAILURE(press(c));
}

TEST_F(Sentova, ALanguageChangeEmptiesAllViewsButTheChannels) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    for (const char* c : {"channel ch=1 state=2", "user id=3 counter=1", "log text=entry", "disk used=1 capacity=1",
                          "inputs n=1 mask=1"})
        ASSERT_NO_FATAL_FAILURE(Send(c));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    // The window's caption is its text in the operator's language.
    EXPECT_EQ(GetText(info_), English("ID_ALARMINFO_CAPTION"));
    const HWND channels = ChooseView(kChannels);
    ASSERT_TRUE(channels != nullptr);
    ASSERT_EQ(WaitRows(channels, 1).size(), 1u);
    const HWND disks = ChooseView(kDisks);
    ASSERT_TRUE(disks != nullptr);
    ASSERT_EQ(WaitRows(disks, 1).size(), 1u);
    PostMessageA(main_, 0x9100, 0, 0);
    ASSERT_TRUE(WaitForPostedTaken(main_));
    HWND external = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (external = ShownView()) != nullptr && external != disks; }, kWaitMs))
        << "back to the external-alarm view";
    EXPECT_EQ(ListViewRows(external), Rows{});
    EXPECT_EQ(ListViewRows(disks), Rows{});
    EXPECT_EQ(ListViewRows(channels).size(), 1u);
    // Receiving goes on.
    ASSERT_NO_FATAL_FAILURE(Send("disk used=2 capacity=2"));
    EXPECT_EQ(Stamped(WaitRows(disks, 1)), (Rows{{"T", "2", "2"}}));
}

// The relative luminance of an 0x00RRGGBB pixel, as the readability rule of
// the web's accessibility guide defines it.
double Luminance(uint32_t rgb) {
    auto linear = [](uint32_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) + 0.0722 * linear(rgb & 0xFF);
}

TEST_F(Sentova, TheViewsHeaderIsReadableOnItsPanel) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const std::string title = English("ID_ALARMINFO_LABELSTATE");
    HWND header = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (header = FindChild(info_, Of("Static", title.c_str()))) && IsShown(header); },
                          kWaitMs));
    ASSERT_TRUE(Sync(info_));
    // The background is the colour most pixels have; the text's is the one
    // that stands out most from it.
    const testsupport::Image img = testsupport::CaptureWindow(header);
    ASSERT_FALSE(img.Empty());
    std::map<uint32_t, int> counts;
    for (uint32_t p : img.pixels) ++counts[p];
    const uint32_t back =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto ratio = [&](uint32_t p) {
        const double a = Luminance(p), b = Luminance(back);
        return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    };
    uint32_t text = back;
    for (const auto& [p, n] : counts)
        if (ratio(p) > ratio(text)) text = p;
    ASSERT_NE(text, back) << "no text drawn";
    EXPECT_GE(ratio(text), 4.5) << std::hex << "text " << text << " on " << back;
}

TEST_F(Sentova, TickerKeepsTheLastLinesNewestRightAndPausesUnderTheMouse) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving("3"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    ASSERT_EQ(TimerState(info_, "Timer1"), 2) << "the tickers run from the start";
    // The mouse over the bands stops both rows.
    const RECT r = ScreenRect(info_);
    POINT client{0, 0};
    ClientToScreen(info_, &client);
    SetCursorPos((r.left + r.right) / 2, client.y + 40);
    ASSERT_TRUE(WaitUntil([&] { return TimerState(info_, "Timer1") == 1; }, kWaitMs));
    for (int i = 1; i <= 4; ++i)
        ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:0" + std::to_string(i) + " text=line " + std::to_string(i)));
    std::vector<std::pair<int, std::string>> shown;
    ASSERT_TRUE(WaitUntil([&] {
        shown.clear();
        for (HWND s : FindChildren(info_, Of("Static"))) {
            const std::string t = GetText(s);
            if (t.rfind("127.0.0.1  ", 0) == 0) shown.push_back({int(ScreenRect(s).left), t});
        }
        return shown.size() == 3 && std::any_of(shown.begin(), shown.end(), [](const std::pair<int, std::string>& l) {
                   return l.second.find("line 4") != std::string::npos;
               });
    }, kWaitMs));
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> texts;
    for (auto& s : shown) texts.push_back(s.second);
    EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.1  2026-01-01 00:00:02  line 2",
                                               "127.0.0.1  2026-01-01 00:00:03  line 3",
                                               "127.0.0.1  2026-01-01 00:00:04  line 4"}));
    EXPECT_EQ(shown[1].first - shown[0].first, 330 + 30) << "laid out 30 pixels apart";
    EXPECT_EQ(shown[0].first, client.x) << "the oldest at the band's left edge";
    const int left = shown[0].first;
    // Below the bands the rows run again and drift left.
    SetCursorPos((r.left + r.right) / 2, client.y + 200);
    ASSERT_TRUE(WaitUntil([&] { return TimerState(info_, "Timer1") == 2; }, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND s : FindChildren(info_, Of("Static")))
            if (GetText(s) == texts[0]) return int(ScreenRect(s).left) < left;
        return false;
    }, kWaitMs));
}

TEST_F(Sentova, AHiddenOrMinimisedWindowsTickersStandStillUntilItShowsAgain) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    // The mouse below the bands, where it pauses nothing.
    const RECT r = ScreenRect(info_);
    POINT client{0, 0};
    ClientToScreen(info_, &client);
    SetCursorPos((r.left + r.right) / 2, client.y + 200);
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 text=moving"));
    const std::string line = "127.0.0.1  2026-01-01 00:00:00  moving";
    // Where the line's label stands in its band.
    auto left = [&] {
        for (HWND l : FindChildren(info_, Of("Static")))
            if (GetText(l) == line) return int(ScreenRect(l).left - ScreenRect(GetParent(l)).left);
        return INT_MIN;
    };
    ASSERT_TRUE(WaitUntil([&] { return left() != INT_MIN; }, kWaitMs)) << "the ticker line";
    ASSERT_TRUE(WaitUntil([&] { return TimerState(info_, "Timer1") == 2; }, kWaitMs));
    struct Case {
        const char* how;
        std::function<void()> hide, show;
    } cases[] = {
        {"closed to the tray", [&] { PostMessageA(info_, WM_CLOSE, 0, 0); }, [&] { ShowInfo(); }},
        {"minimised", [&] { ShowWindowAsync(info_, SW_MINIMIZE); }, [&] { ShowWindowAsync(info_, SW_RESTORE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NO_FATAL_FAILURE(c.hide());
        ASSERT_TRUE(WaitUntil([&] { return TimerState(info_, "Timer1") == 1; }, kWaitMs)) << "the ticker still runs";
        const int at = left();
        EXPECT_TRUE(HoldsFor(500, [&] { return TimerState(info_, "Timer1") == 1 && left() == at; }));
        ASSERT_NO_FATAL_FAILURE(c.show());
        ASSERT_TRUE(WaitUntil([&] { return TimerState(info_, "Timer1") == 2; }, kWaitMs)) << "shown, it runs";
        EXPECT_TRUE(WaitUntil([&] { return left() != at; }, kWaitMs)) << "shown, the line moves on";
    }
}

TEST_F(Sentova, AnExternalAlarmAnimatesTheTrayUntilAClickOrTheWindowPaints) {
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_TRUE(WaitUntil([] { return TrayShows(kNormal); }, kWaitMs)) << "the normal picture";
    auto animates = [] {
        bool red = false, yellow = false, blue = false;
        return WaitUntil([&] {
            red = red || TrayShows(kFrameRed);
            yellow = yellow || TrayShows(kFrameYellow);
            blue = blue || TrayShows(kFrameBlue);
            return red && yellow && blue;
        }, kWaitMs);
    };
    auto still = [] {
        return WaitUntil([] { return TrayShows(kNormal); }, kWaitMs) &&
               HoldsFor(400, [] { return TrayShows(kNormal) && !TrayShows(kFrameRed) && !TrayShows(kFrameYellow); });
    };
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=1"));
    EXPECT_TRUE(animates()) << "input 1 became active";
    // A channel report shows the normal picture again.
    ASSERT_NO_FATAL_FAILURE(Send("channel ch=0"));
    EXPECT_TRUE(still()) << "a channel report stops the animation";
    // An input going inactive sounds the alarm too; a press on the icon ends it.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=0"));
    EXPECT_TRUE(animates()) << "input 1 became inactive";
    PostMessageA(tray_, kTrayCallback, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(still()) << "a press on the icon";
    // The same mask again changes nothing.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=0"));
    EXPECT_TRUE(still()) << "no change, no alarm";
    // The information window painting ends it as well.
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=2"));
    EXPECT_TRUE(animates()) << "input 2 became active";
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    EXPECT_TRUE(still()) << "the window painted";
}

TEST_F(Sentova, GbRunLogTextsShowAsTheyCameOutsideBig5AndTheLogKeepsTheirBytes) {
    const std::string& key = kInputKey;
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "AlarmConfig.ini",
                                       "[DVR IP=127.0.0.1]\r\n" + key + "1=Door*\r\n" + key + "2=X-\r\n"));
    // 告警 in GB2312. The lanes' code page is not 950: the text shows as it came.
    const std::string gb = "\xB8\xE6\xBE\xAF";
    ASSERT_NO_FATAL_FAILURE(StartReceiving());
    ASSERT_NO_FATAL_FAILURE(Send("log time=2026-01-01T00:00:00 hex=B8E6BEAF"));
    ASSERT_NO_FATAL_FAILURE(Send("inputs n=2 mask=3"));
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    const HWND external = ChooseView(kExternal);
    ASSERT_TRUE(external != nullptr);
    EXPECT_EQ(Stamped(WaitRows(external, 1)), (Rows{{"T", "Door" + kRaised}}));
    const HWND runlog = ChooseView(kRunLog);
    ASSERT_TRUE(runlog != nullptr);
    EXPECT_EQ(WaitRows(runlog, 1), (Rows{{"2026-01-01 00:00:00", gb}}));
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND s : FindChildren(info_, Of("Static")))
            if (GetText(s) == "127.0.0.1  2026-01-01 00:00:00  " + gb) return true;
        return false;
    }, kWaitMs)) << "the ticker line";
    EXPECT_EQ(StampedLines(WaitLog("RunTimeInfo@127.0.0.1.log", 1)), "T\t2026-01-01 00:00:00\t" + gb + "\r\n");
}

}  // namespace

// Every text of Sentova's windows fits its control, in every shipped
// language: the program measures each form as it shows it, with each
// control's own font. The information window is measured in each of its views.
struct LayoutCase {
    const char* name;
    bool settings;  // the settings dialog; else the information window
    const char* language;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SentovaLayout : public Sentova, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void ExpectFits(HWND form, const std::string& shot) { ExpectLayoutFits(form, "sentova_" + shot, shot); }
};

TEST_P(SentovaLayout, EveryTextFitsItsControl) {
    const LayoutCase& c = GetParam();
    ASSERT_TRUE(testsupport::WriteFile(dir_ + "language.ini", std::string("[Language]\r\nCurrent=") + c.language + "\r\n"));
    // The information window is offered only while alarms are received.
    ASSERT_NO_FATAL_FAILURE(Settings(SettingsXml(std::to_string(port_), "5", c.settings ? "0" : "1")));
    ASSERT_NO_FATAL_FAILURE(Start());
    if (c.settings) {
        WindowQuery q;
        q.cls = "TFmSettings";
        q.pid = proc_.Pid();
        HWND dialog = nullptr;
        ASSERT_TRUE(ChooseTray(kSettings, [&] { return (dialog = WaitForWindow(q, 3000)) != nullptr; }));
        ExpectFits(dialog, c.name);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(ShowInfo());
    // A recorder that has reported: its panel shows the views.
    ASSERT_NO_FATAL_FAILURE(Send("disk used=1 capacity=1"));
    ASSERT_TRUE(WaitUntil([&] { return ListViewRows(RecorderList()).size() == 1 && ShownView() != nullptr; }, kWaitMs));
    const HWND button = FindChild(info_, Of("Button", "..."));
    ASSERT_TRUE(button != nullptr);
    const std::string file = std::string(c.language) + ".lng";
    for (int view = kExternal; view <= kDisks; ++view) {
        // The view shows under its title.
        const std::string title =
            testsupport::ShippedText(file.c_str(), "Sentova", ("ID_ALARMINFO_LP" + std::to_string(view + 1)).c_str());
        ASSERT_TRUE(ChooseFromPopupMenu(
            proc_.Pid(), [&] { ClickAsync(button); }, view,
            [&] { return !FindChildren(info_, Of("Static", title.c_str())).empty(); }, true))
            << "view " << view;
        ExpectFits(info_, std::string(c.name) + "_view" + std::to_string(view));
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, SentovaLayout,
                         ::testing::Values(LayoutCase{"settings_en", true, "English"},
                                           LayoutCase{"settings_de", true, "Deutsch"},
                                           LayoutCase{"info_en", false, "English"},
                                           LayoutCase{"info_de", false, "Deutsch"}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });
