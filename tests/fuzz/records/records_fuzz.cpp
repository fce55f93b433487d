// The records services' parsers on arbitrary bytes: the search reply and the
// recorder's reading of a search request, the download loop over a recorder
// that sends what it likes in pieces of any size, the stream-file header and
// stream-file names. None may read outside the input; what decodes encodes
// back stably.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "recorder/records/download.h"
#include "recorder/records/filerequest.h"
#include "recorder/records/search.h"
#include "recorder/records/streamfileheader.h"
#include "recorder/records/streamfilename.h"
#include "tests/fuzz/pieces.h"

namespace {

using fuzz::Check;

// The recorder's side of a download: the file's bytes in pieces whose sizes
// come from the input; a piece of 0 ends the connection, 0xFFFF fails the receive.
class Recorder : public korvex::DownloadSource {
public:
    Recorder(const std::vector<uint8_t>& file, std::vector<uint16_t> sizes) : pieces_(file, std::move(sizes)) {}
    // Each call takes the next size from the list, and the piece copied is also limited by max.
    // Zero is returned as the end of the connection.
    int Receive(uint8_t* buf, size_t max) override {
        Check(max > 0 && max <= korvex::kDownloadChunkSize);
        const size_t piece = pieces_.NextSize();
        // Must come before Take, or the failure mark would be used as a piece size of 65535.
        if (piece == 0xFFFF) return -1;
        return int(pieces_.Take(buf, max, piece));
    }

private:
    fuzz::Pieces pieces_;
};

// Keeps what the download writes for comparison with the file, and plays a disk that fills up
// after a chosen number of bytes.
class Collect : public korvex::DownloadSink {
public:
    explicit Collect(size_t fail_after) : fail_after_(fail_after) {}
    bool Write(const uint8_t* p, size_t n) override {
        // A write that does not fit is refused whole. With a limit of 10 and 8 bytes held, 2 more
        // are taken, but 3 are refused and leave the 8 as they were. So bytes holds exactly the
        // accepted writes.
        if (bytes.size() + n > fail_after_) return false;
        bytes.insert(bytes.end(), p, p + n);
        return true;
    }
    std::vector<uint8_t> bytes;

private:
    size_t fail_after_;
};

void Download(FuzzedDataProvider& fdp, const std::vector<uint8_t>& file) {
    // The announced size can be 0, less than the file, equal to it or up to three times as large,
    // so the download meets recorders that send too much as well as too little.
    const uint32_t size = fdp.ConsumeIntegralInRange<uint32_t>(0, 3 * uint32_t(file.size()) + 1);
    const size_t fail_after = fdp.ConsumeIntegralInRange<size_t>(0, file.size() + 1);
    // With 0 the first question already stops the download, because asked is raised before it is
    // compared.
    const int stop_at = fdp.ConsumeIntegralInRange<int>(0, 64);
    std::vector<uint16_t> sizes;
    // The number of bytes is drawn first, then the bytes. Each gives a size in steps of 8: 1
    // becomes 8 and 254 becomes 2032, while 255 is the mark for a failed receive.
    for (uint8_t b : fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 16)))
        sizes.push_back(b == 255 ? 0xFFFF : uint16_t(b * 8));
    Recorder source(file, sizes);
    Collect sink(fail_after);
    int asked = 0, last_percent = -1;
    uint64_t received = 0;
    const korvex::DownloadResult r = korvex::ReceiveFile(
        source, sink, size, [&] { return ++asked > stop_at; },
        [&](int percent) {
            // Progress may repeat a value but not fall back. Starting last_percent at -1 lets a
            // first report of 0 pass.
            Check(percent >= 0 && percent <= 100 && percent >= last_percent);
            last_percent = percent;
        },
        &received);
    // The count covers only what the sink accepted, and it stays within the announced size even if
    // the recorder sends more.
    Check(received == sink.bytes.size() && received <= size);
    // This form of std::equal does not look at the end of file, so it relies on the size of the
    // sink staying within that of the file. An empty sink passes.
    Check(std::equal(sink.bytes.begin(), sink.bytes.end(), file.begin()));
    // Holds in both directions. A size of 0 must be Complete even when the stop callback would
    // stop at once, since 0 received equals 0 announced.
    Check((r == korvex::DownloadResult::Complete) == (received == size));
}

void NameRoundTrip(const std::string& text) {
    int fields[korvex::kStreamFileNameFields];
    const int read = korvex::ScanStreamFileName(text, fields);
    Check(read >= 0 && read <= korvex::kStreamFileNameFields);
    // Fields that the scan did not reach must be 0, not whatever the uninitialised array held.
    for (int i = read; i < korvex::kStreamFileNameFields; ++i) Check(fields[i] == 0);
    korvex::StreamFileInfo info;
    if (!korvex::ParseStreamFileName(text, &info)) return;
    const std::string name = korvex::FormatStreamFileName(info);
    // Values that fill their fields exactly read back as they were written.
    if (name.size() == korvex::kStreamFileNameLength && name.find(' ') == std::string::npos) {
        korvex::StreamFileInfo again;
        Check(korvex::ParseStreamFileName(name, &again));
        Check(korvex::FormatStreamFileName(again) == name);
    }
    korvex::PathBaseName(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider fdp(data, size);
    // The order of these draws fixes what a corpus file means. The provider takes strings and byte
    // blocks from the front of the data and numbers from the end, so moving a draw gives existing
    // inputs another meaning.
    const std::string name = fdp.ConsumeRandomLengthString(80);
    const uint16_t code = fdp.ConsumeBool() ? korvex::kCmdSearch : korvex::kCmdSearchByCard;
    std::vector<uint8_t> in = fdp.ConsumeBytes<uint8_t>(fdp.ConsumeIntegralInRange<size_t>(0, 4096));
    in.shrink_to_fit();  // exactly the input's bytes, so ASan sees the end

    const korvex::SearchReply reply = korvex::DecodeSearchReply(in.data(), in.size());
    Check(reply.records.size() <= reply.announced);
    // An input too short for the count has no records, but the left side still holds the size of
    // the count. The floor of 2 lets that case through.
    Check(reply.records.size() * korvex::kRecordInfoSize + korvex::kSearchCountSize <= std::max<size_t>(in.size(), 2));
    Check(reply.complete == (in.size() >= korvex::kSearchCountSize && reply.records.size() == reply.announced));
    if (reply.complete) {
        const std::vector<uint8_t> built = korvex::BuildSearchReply(reply.records);
        // The built reply starts with a header that the decoder does not expect, so it is skipped
        // below. This check keeps the subtraction there from wrapping.
        Check(built.size() >= korvex::kSearchHeaderSize);
        const korvex::SearchReply again = korvex::DecodeSearchReply(built.data() + korvex::kSearchHeaderSize,
                                                                    built.size() - korvex::kSearchHeaderSize);
        Check(again.complete && again.records.size() == reply.records.size());
    }

    korvex::SearchQuery query;
    if (korvex::DecodeSearchQuery(code, in.data(), in.size(), &query)) {
        // The field holds 25 bytes; a sender puts at most 20 characters in it.
        Check(query.card_number.size() <= korvex::kCardNumberFieldSize);
        Check(query.by_card == (code == korvex::kCmdSearchByCard));
        const std::vector<uint8_t> built = korvex::BuildSearchRequest(query);
        korvex::SearchQuery again;
        Check(built.size() >= korvex::kSearchHeaderSize);
        Check(korvex::DecodeSearchQuery(code, built.data() + korvex::kSearchHeaderSize,
                                        built.size() - korvex::kSearchHeaderSize, &again));
        // The request carries only the first kCardNumberMaxChars characters, so a number that
        // filled the whole field comes back shortened and is compared with its own beginning.
        Check(again.channel_mask == query.channel_mask &&
              again.card_number == query.card_number.substr(0, korvex::kCardNumberMaxChars));
    }
    korvex::SEARCHREQUEST request;
    // The tail size is worked out from unchecked fields of the request and has to stay bounded
    // whatever they hold.
    if (korvex::DecodeSearchRequest(in.data(), in.size(), &request))
        Check(korvex::SearchRequestTailSize(code, request) < 4096);

    korvex::FILEREQUEST file_request;
    if (korvex::DecodeFileRequest(in.data(), in.size(), &file_request)) {
        uint8_t out[korvex::kFileRequestSize];
        korvex::EncodeFileRequest(file_request, out);
        korvex::FILEREQUEST again;
        Check(korvex::DecodeFileRequest(out, sizeof out, &again) && again.file_tag == file_request.file_tag);
    }

    korvex::STREAMFILEHEADER header;
    if (korvex::DecodeStreamFileHeader(in.data(), in.size(), &header)) {
        Check(header.host_name.size() <= korvex::kHeaderTextSize);
        Check(header.channel_name.size() <= korvex::kHeaderTextSize);
        Check(header.card_number.size() <= korvex::kHeaderCardMaxChars);
        // The input itself is not compared, since decoding may drop some of its bytes. The first
        // encoding is the reference, and a second pass must not change it.
        uint8_t once[korvex::kStreamFileHeaderSize], twice[korvex::kStreamFileHeaderSize];
        korvex::EncodeStreamFileHeader(header, once);
        korvex::STREAMFILEHEADER again;
        Check(korvex::DecodeStreamFileHeader(once, sizeof once, &again));
        korvex::EncodeStreamFileHeader(again, twice);
        Check(std::memcmp(once, twice, sizeof once) == 0);
    }

    NameRoundTrip(name);
    std::string root;
    korvex::FreeSpaceRoot(name, &root);
    // Draws its sizes from what is left of the input. Once that is used up the provider returns
    // the lowest value of each range, so the download then runs with a size of 0.
    Download(fdp, in);
    return 0;
}
