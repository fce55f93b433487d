/*
 * Holds the camera tour's rules without any windows: reading its parameters, computing timer
 * intervals, checking dialog entries and walking the hosts for channels to show. The walk starts
 * with Begin, then Step opens channels through the caller's functions until the screenful is
 * complete or the host runs out. When an open is still under way the walk returns Waiting and
 * Resume carries on with the result. StayOver moves the walk on between screenfuls. Index, Cursor
 * and Pending carry the position from one call to the next.
 */
#include "recorder/hostbook/tourplan.h"

#include <algorithm>
#include <climits>
#include <utility>

const char kDefaultTourParams[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
    "<Param Totaltime=\"30\" staytime=\"60\" num=\"4\">\r\n"
    "</Param>\r\n";
// The 1 taken off is the terminating zero, which sizeof counts.
static_assert(sizeof kDefaultTourParams - 1 == kDefaultTourParamsSize, "default parameter file size");

int TourParamInt(const std::string& text, int def) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return def;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return def;
        value = value * 10 + (text[i] - '0');
        // Checking after each digit keeps value far from overflow however long the text is.
        // "-2147483648" also gives def, since the digits are tested before the sign is applied.
        if (value > INT_MAX) return def;
    }
    return static_cast<int>(negative ? -value : value);
}

TTourParams TourParamsFromTexts(const std::string& total, const std::string& stay, const std::string& num) {
    TTourParams p;
    p.TotalMinutes = TourParamInt(total, 10);
    p.StaySeconds = TourParamInt(stay, 10);
    p.Pictures = TourParamInt(num, 8);
    return p;
}

int TourStayIntervalMs(int staySeconds) {
    // A stay below 2 s would leave the stay timer no time at all.
    const long long stay = std::min<long long>(std::max(staySeconds, 2), INT_MAX / 1000);
    // 60 s gives 59000 ms; the cap above keeps the product within int.
    return static_cast<int>(stay * 1000 - 1000);
}

int TourTotalIntervalMs(int totalMinutes, int tourTicks) {
    const long long total = static_cast<long long>(std::max(totalMinutes, 0)) * 60000;
    // Two ticks make a second and an odd one is dropped: 30 minutes with 121 ticks leaves 1800000
    // - 60000 = 1740000 ms.
    const long long spent = static_cast<long long>(std::max(tourTicks, 0) / 2) * 1000;
    return static_cast<int>(std::min<long long>(std::max<long long>(total - spent, 0), INT_MAX));
}

bool TourChannelChosen(const std::string& circlePlay) { return TourParamInt(circlePlay, 1) == 1; }

bool TourStayTextAccepted(const std::string& text) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
    }
    // Digits too large for an int come back as 0 here and are refused too.
    return TourParamInt(text, 0) >= 15;
}

std::string TourTotalText(const std::string& text) { return TourParamInt(text, 0) == 0 ? "30" : text; }

int TourPictureChoice(const std::string& numText) {
    const int n = TourParamInt(numText, 8);
    for (int i = 0; i < 3; ++i) {
        if (kTourPictureChoices[i] == n) return i;
    }
    return 0;
}

std::string TourMaskedEntry(const std::string& editorText, const std::string& stored) {
    std::string out;
    for (size_t k = 0; k < editorText.size(); ++k) {
        const char ch = editorText[k];
        // With "1234" stored, an entry of "**9**" becomes "12940": the last "*" has no stored
        // character behind it.
        out += ch != '*' ? ch : (k < stored.size() ? stored[k] : '0');
    }
    return out;
}

std::string TourPasswordCheck(const std::string& password) {
    if (password.empty()) return "IDM_M125";
    if (password.size() > 6) return "IDM_M126";
    return "";
}

std::vector<std::string> TourHostNames(const std::vector<TTourHost>& hosts) {
    std::vector<std::string> names;
    for (const TTourHost& h : hosts) {
        for (const TTourChannel& c : h.Channels) {
            if (TourChannelChosen(c.CirclePlay)) {
                names.push_back(h.Name);
                break;
            }
        }
    }
    return names;
}

void TTourWalk::Begin(int first, int pictures, std::vector<std::string> tourHosts, std::vector<std::string> passwords) {
    Index = first;
    Pictures = pictures;
    Hosts = std::move(tourHosts);
    Passwords = std::move(passwords);
    // Walk looks up a password by its host's position in Hosts, so both lists must be equally
    // long; missing passwords become empty.
    Passwords.resize(Hosts.size());
    HasShown = false;
    Opened = 0;
    Cursor = 1;
    Pending = false;
}

TTourStepEnd TTourWalk::Step(const std::vector<TTourHost>& hosts, const std::function<int()>& freeWindow,
                             const std::function<int(const TTourOpen&)>& open) {
    // Hosts looked at in this step without a picture; a whole pass of them ends
    // the step instead of moving on without end.
    idle_ = 0;
    return Walk(hosts, freeWindow, open, false, 0);
}

TTourStepEnd TTourWalk::Resume(int result, const std::vector<TTourHost>& hosts,
                               const std::function<int()>& freeWindow,
                               const std::function<int(const TTourOpen&)>& open) {
    // idle_ is not reset here, so hosts passed over before the wait still count towards the whole
    // pass.
    return Walk(hosts, freeWindow, open, true, result);
}

TTourStepEnd TTourWalk::Walk(const std::vector<TTourHost>& hosts, const std::function<int()>& freeWindow,
                             const std::function<int(const TTourOpen&)>& open, bool resuming, int result) {
    const int hostCount = static_cast<int>(hosts.size());
    for (;;) {
        if (!resuming) {
            // Running off the end wraps to the first host only once a picture has been shown;
            // before that it ends the tour.
            if (Index < 0 || Index >= hostCount) {
                if (!HasShown || hostCount == 0) return TTourStepEnd::NothingYet;
                Index = 0;
            }
            if (idle_ >= hostCount) return HasShown ? TTourStepEnd::NothingThisPass : TTourStepEnd::NothingYet;
            // Pending keeps Cursor: with 4 pictures and 6 chosen channels, one step opens channels
            // 1 to 4 and the next opens 5 and 6.
            if (!Pending) Cursor = 1;
            Opened = 0;
            result = 0;
        }
        const TTourHost& host = hosts[Index];
        const auto at = std::find(Hosts.begin(), Hosts.end(), host.Name);
        // Num is held to the channels really present, so the index c - 1 below stays in range.
        const int count = std::min(std::max(host.Num, 0), static_cast<int>(host.Channels.size()));
        if (at != Hosts.end() && (resuming || Cursor <= count)) {
            const std::string& password = Passwords[at - Hosts.begin()];
            // The open a resumed step waited for counts as the loop below counts it.
            bool full = false;
            if (resuming && result == 0) {
                ++Opened;
                HasShown = true;
                full = Opened >= Pictures;
            }
            const bool failed = resuming && result == 2;
            resuming = false;
            for (int c = Cursor; !full && !failed && c <= count; ++c) {
                // Cursor moves on before the open, so after a Waiting return it already names the
                // channel Resume continues with.
                ++Cursor;
                if (!TourChannelChosen(host.Channels[c - 1].CirclePlay)) continue;
                if (freeWindow() < 0) break;
                result = open(TTourOpen{Index, c - 1, &password});
                if (result == kTourOpenUnderWay) {
                    Pending = Cursor <= count;
                    return TTourStepEnd::Waiting;
                }
                if (result == 2) break;
                if (result == 1) continue;
                if (result == 0) {
                    ++Opened;
                    HasShown = true;
                }
                if (Opened >= Pictures) break;
            }
            Pending = Cursor <= count;
            // Tested before Opened, so a failed connection ends the step as ConnectFailed even
            // when earlier channels of this host did open.
            if (result == 2) return TTourStepEnd::ConnectFailed;
            if (Opened > 0) return TTourStepEnd::Shown;
        }
        resuming = false;
        // Nothing shown from this host: the next one, from its first channel.
        ++Index;
        ++idle_;
        Pending = false;
    }
}

void TTourWalk::StayOver() {
    // Index may now equal the host count; the next Walk deals with that at its top.
    if (!Pending) ++Index;
}
