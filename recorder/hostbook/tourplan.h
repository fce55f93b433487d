// The camera tour apart from the windows: its timer intervals, the values of
// its parameter file, the masked password entry of its start dialog and the
// walk over the host book that decides which channels a screenful shows.
#pragma once
#include <functional>
#include <string>
#include <vector>

// "CircleMonitorParam.xml" as the set-up dialog creates it when it is missing.
extern const char kDefaultTourParams[];
constexpr int kDefaultTourParamsSize = 97;

// The values the tour starts the program with.
struct TTourParams {
    int TotalMinutes = 30;
    int StaySeconds = 60;
    int Pictures = 4;
};

// Whole decimal numbers (an optional sign, then digits) only; def otherwise.
int TourParamInt(const std::string& text, int def);
// The file's three attribute texts read as the engine reads them: 10, 10
// and 8 for a text that is not a whole number.
TTourParams TourParamsFromTexts(const std::string& total, const std::string& stay, const std::string& num);

// The stay timer: one second less than the stay time; below 2 s counts as 2 s.
int TourStayIntervalMs(int staySeconds);
// The total timer: the total time less the whole seconds already toured
// (half-second ticks); 0 when nothing is left.
int TourTotalIntervalMs(int totalMinutes, int tourTicks);

// A channel takes part when its CirclePlay is 1 or not a whole number.
bool TourChannelChosen(const std::string& circlePlay);

// The set-up dialog's fields: the stay time passes as digits only, 15 and up;
// a total time that is 0 or not a whole number becomes "30".
bool TourStayTextAccepted(const std::string& text);
std::string TourTotalText(const std::string& text);
// The picture counts of the set-up dialog, in the order of its list, and the
// list position a file's num selects (the first, "8", for any other value).
constexpr int kTourPictureChoices[] = {8, 4, 1};
int TourPictureChoice(const std::string& numText);

// The password grid's entry: each "*" of what the editor holds stands for the
// stored character at its place ("0" past the stored password's end); any
// other character is taken as typed.
std::string TourMaskedEntry(const std::string& editorText, const std::string& stored);
// The start button's check of one password: "" passes, else the message id.
std::string TourPasswordCheck(const std::string& password);

// One recorder of the host book as the tour sees it.
struct TTourChannel {
    std::string Name;
    std::string CirclePlay;
};
struct TTourHost {
    std::string Name;
    std::string IP;
    int Num = 0;
    std::vector<TTourChannel> Channels;
};

// The names of the hosts that have a chosen channel, in host-book order
// (a name twice when two hosts carry it).
std::vector<std::string> TourHostNames(const std::vector<TTourHost>& hosts);

// How a step ended.
enum class TTourStepEnd {
    Shown,            // at least one picture opened; the stay timer runs
    NothingYet,       // a whole pass before the tour's first picture: the tour stops ("IDM_M83")
    ConnectFailed,    // a connection ended in an error: the tour stops ("IDM_M83")
    NothingThisPass,  // a whole pass without a picture after the first: the stay timer tries again
    Waiting,          // an open is under way: Resume goes on with its result
};

// The open of one channel into a free window: 0 opened, 1 refused (passed
// over), 2 no connection, kTourOpenUnderWay its result comes later (through
// Resume), any other value a failure (passed over).
constexpr int kTourOpenUnderWay = -1;
struct TTourOpen {
    int HostIndex;
    int ChannelIndex;  // position among the host's channel elements
    const std::string* Password;
};

class TTourWalk {
public:
    // Before the first step of a start.
    void Begin(int first, int pictures, std::vector<std::string> tourHosts, std::vector<std::string> passwords);
    // Shows the next screenful from Index on. freeWindow gives the first idle
    // window for a picture (-1 when none); open opens a channel into it.
    TTourStepEnd Step(const std::vector<TTourHost>& hosts, const std::function<int()>& freeWindow,
                      const std::function<int(const TTourOpen&)>& open);
    // The result of the open a step was Waiting for; the step goes on from
    // the channel after it, as Step would have.
    TTourStepEnd Resume(int result, const std::vector<TTourHost>& hosts, const std::function<int()>& freeWindow,
                        const std::function<int(const TTourOpen&)>& open);
    // The stay time is over: the next host unless this one has channels left.
    void StayOver();
    // The tour stopped: a later start begins at a host's first channel.
    void Stopped() {
        Cursor = 1;
        Pending = false;
    }

    int Index = 0;
    int Cursor = 1;  // the current host's next channel, from 1
    bool Pending = false;
    bool HasShown = false;
    int Opened = 0;
    int Pictures = 4;
    std::vector<std::string> Hosts;
    std::vector<std::string> Passwords;

private:
    TTourStepEnd Walk(const std::vector<TTourHost>& hosts, const std::function<int()>& freeWindow,
                      const std::function<int(const TTourOpen&)>& open, bool resuming, int result);
    // Hosts looked at in the current step without a picture.
    int idle_ = 0;
};
