/*
 * Builds a backup image in two steps: ParseArguments turns the command line into BuildOptions, and
 * BuildImage turns those into the image on disk. BuildImage walks the sessions twice. The first
 * walk describes each input file and gives it the next run of sectors; the encoded tables are then
 * written, and the second walk appends the files' bytes. Nothing in the data says which file a
 * sector belongs to, so both walks must take sessions and files in the same order. Failures come
 * back as false with a message in *error.
 */
#include "tools/backupimage/builder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "media/common/framereader.h"
#include "media/common/longtime.h"
#include "recorder/records/streamfilename.h"

namespace backupimage {

const char kUsage[] =
    "usage: backupimage [--sector-size N] [--total N] OUT.img\n"
    "                   --session [--backup YYYY-MM-DDTHH:MM:SS] [--file-count N]\n"
    "                   [--session-copies N]\n"
    "                   FILE [--type N] [--quality N] [--audio N] [--bad K]... [--copies N] ...\n"
    "Writes a USB backup image of stream files. Each FILE is named by the stream-file\n"
    "pattern (date-time-channel-codes.mp4): channel, type, standard, quality, resolution,\n"
    "audio and frame rate come from the name, start and end from its first and last frame.\n"
    "Options after a FILE override its record (--type, --quality, --audio) or make one of\n"
    "its sectors unreadable (--bad, from 0). --file-count states a session's file count\n"
    "other than the files given. Sector size 512 by default (0 and up to 65536 taken);\n"
    "total sectors by default the used ones. --copies N gives N records of a FILE over its\n"
    "one set of sectors (record k moved on by k x 40503 mod N seconds, on channel\n"
    "1 + k x 7 mod 16); --session-copies N makes N sessions alike of one (up to 65536 each).\n";

namespace {

// Takes plain decimal digits within lo..hi and leaves *value alone on failure. The first character
// has to be a digit because strtoll itself would skip blanks and accept a sign. With negatives
// refused here, a negative option field can stand for "not given".
bool Number(const std::string& text, int64_t lo, int64_t hi, int64_t* value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    // strtoll reports overflow only through errno and never clears it, so an older error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    *value = v;
    return true;
}

bool ParseTime(const std::string& text, DateTime* t) {
    int y, mo, d, h, mi, s;
    char tail;
    // The seventh conversion catches trailing text: 2024-05-01T10:00:00Z converts seven items
    // instead of six and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || y < 0) return false;
    *t = DateTime{uint16_t(y), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s)};
    return true;
}

DateTime FromLong(uint32_t value) {
    media::LOCAL_DATE d;
    media::LOCAL_TIME t;
    media::LongToTime(value, &d, &t);
    return DateTime{d.year, d.month, d.day, t.hour, t.minute, t.second};
}

DateTime FromDvr(const proto::DVRTIME& t) {
    return DateTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

// Adds on the long form of the time, so that carries into minutes, hours and days are left to
// LongToTime.
DateTime Later(const DateTime& t, uint32_t seconds) {
    const media::LOCAL_DATE d{t.year, t.month, t.day};
    const media::LOCAL_TIME c{t.hour, t.minute, t.second};
    return FromLong(media::TimeToLong(d, c) + seconds);
}

bool Before(const DateTime& a, const DateTime& b) {
    // Packs the fields with the year highest and the second lowest, each in bits of its own, so
    // one integer comparison orders the times: 31 January sorts before 1 February because the
    // month outweighs the day.
    auto key = [](const DateTime& t) {
        return uint64_t(t.year) << 40 | uint64_t(t.month) << 32 | uint64_t(t.day) << 24 | uint64_t(t.hour) << 16 |
               uint64_t(t.minute) << 8 | t.second;
    };
    return key(a) < key(b);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Lets FrameReader pull from an open stdio file. It only borrows the handle, so the File that owns
// it has to outlive the source.
class FileSource : public media::ByteSource {
public:
    explicit FileSource(std::FILE* f) : f_(f) {}
    size_t Read(uint8_t* dst, size_t n) override { return std::fread(dst, 1, n, f_); }

private:
    std::FILE* f_;
};

// The record of one stream file: fields from its name, times from its frames.
bool Describe(const InputFile& in, FileEntry* e, std::string* error) {
    korvex::StreamFileInfo info;
    if (!korvex::ParseStreamFileName(in.path, &info)) {
        *error = in.path + ": not named by the stream-file pattern";
        return false;
    }
    File f(std::fopen(in.path.c_str(), "rb"));
    if (!f) {
        *error = in.path + ": cannot be read";
        return false;
    }
    FileSource source(f.get());
    media::FrameReader reader(source);
    std::vector<uint8_t> payload(media::kFrameBufferSize);
    media::FRAME_HEADER h;
    uint32_t first = 0, last = 0;
    // Any result other than a frame ends the scan, be it the end of the file or data the reader
    // can't take; the times found up to there still count.
    while (reader.Next(&h, nullptr, payload.data(), payload.size()) == media::FrameReader::kFrame) {
        // Zero also means "none found yet" in first and last, so frames without a time are passed
        // over. The last time is the last in file order, not the largest.
        if (h.time == 0) continue;
        if (first == 0) first = h.time;
        last = h.time;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) {
        *error = in.path + ": cannot be read";
        return false;
    }
    const long size = std::ftell(f.get());
    // The record holds the size in 32 bits, so a longer file is refused before the cast below
    // could cut it short.
    if (size < 0 || uint64_t(size) > 0xFFFFFFFFull) {
        *error = in.path + ": too large for a backup record";
        return false;
    }
    // With no timed frame the start falls back to the one in the name, and the end equals the
    // start.
    e->start = first ? FromLong(first) : FromDvr(info.start);
    e->end = last ? FromLong(last) : e->start;
    e->channel = uint32_t(info.channel_number);
    e->type = uint32_t(in.type >= 0 ? in.type : info.record_type);
    e->quality = uint32_t(in.quality >= 0 ? in.quality : info.quality);
    e->audio = uint32_t(in.audio >= 0 ? in.audio : info.audio);
    e->standard = uint16_t(info.video_standard);
    e->resolution = uint16_t(info.resolution);
    e->frame_rate = uint32_t(info.frame_rate);
    e->size = uint32_t(size);
    return true;
}

// Writes exactly sectors x sector_size bytes whatever the file yields, because the next file's
// first sector number counts on it.
bool CopySectors(const std::string& path, uint32_t size, uint32_t sector_size, uint32_t sectors, std::FILE* out,
                 std::string* error) {
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        *error = path + ": cannot be read";
        return false;
    }
    const uint64_t total = uint64_t(sectors) * sector_size;
    std::vector<uint8_t> buf(1 << 16);
    uint64_t done = 0;
    while (done < total) {
        const size_t want = size_t(std::min<uint64_t>(buf.size(), total - done));
        // The test on done keeps size - done from wrapping. With 1000-byte sectors a file of 65500
        // bytes fills 66000: the first pass writes 65536, already past the size, and the second
        // must be zeros alone.
        size_t got = done < size ? std::fread(buf.data(), 1, std::min<uint64_t>(want, size - done), f.get()) : 0;
        // For 1000 bytes in two sectors of 512, want is 1024 and got 1000, so 24 zeros follow.
        std::fill(buf.begin() + got, buf.begin() + want, 0);  // the rest of the last sector
        if (std::fwrite(buf.data(), 1, want, out) != want) {
            *error = "writing the image failed";
            return false;
        }
        done += want;
    }
    return true;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, BuildOptions* o, std::string* error) {
    *o = BuildOptions();
    InputSession* session = nullptr;
    InputFile* file = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        // Reads the option's value from the next argument and steps i past it, only on success.
        // The message can use a, which still refers to the option itself.
        auto need = [&](int64_t lo, int64_t hi, int64_t* v) {
            if (!has_value || !Number(args[i + 1], lo, hi, v)) {
                *error = a + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            ++i;
            return true;
        };
        int64_t v = 0;
        if (a == "--sector-size") {
            if (!need(0, 65536, &v)) return false;
            o->sector_size = uint32_t(v);
        } else if (a == "--total") {
            if (!need(0, 0xFFFFFFFFll, &v)) return false;
            o->total_sectors = v;
        } else if (a == "--session") {
            o->sessions.emplace_back();
            // Taken afresh after each emplace_back, since growing the vector may move the sessions
            // and leave an older pointer dangling.
            session = &o->sessions.back();
            // File options can't reach back into the session before; they are refused until this
            // one has a file.
            file = nullptr;
        } else if (a == "--backup" || a == "--file-count") {
            if (!session) {
                *error = a + " belongs to a --session";
                return false;
            }
            if (a == "--backup") {
                if (!has_value || !ParseTime(args[i + 1], &session->backup)) {
                    *error = "--backup needs YYYY-MM-DDTHH:MM:SS";
                    return false;
                }
                session->backup_given = true;
                ++i;
            } else {
                if (!need(0, 0xFFFFFFFFll, &v)) return false;
                session->file_count = v;
            }
        } else if (a == "--session-copies") {
            if (!session) {
                *error = a + " comes after --session";
                return false;
            }
            if (!need(1, 65536, &v)) return false;
            session->copies = uint32_t(v);
        } else if (a == "--copies") {
            if (!file) {
                *error = a + " comes after a stream file";
                return false;
            }
            if (!need(1, 65536, &v)) return false;
            file->copies = uint32_t(v);
        } else if (a == "--type" || a == "--quality" || a == "--audio" || a == "--bad") {
            if (!file) {
                *error = a + " belongs to a stream file";
                return false;
            }
            if (!need(0, 0xFFFFFFFFll, &v)) return false;
            if (a == "--type") file->type = v;
            if (a == "--quality") file->quality = v;
            if (a == "--audio") file->audio = v;
            if (a == "--bad") file->bad_sectors.push_back(uint32_t(v));
        } else if (a.size() > 1 && a[0] == '-') {
            *error = "unknown option " + a;
            return false;
        } else if (o->out.empty()) {
            // The first argument that is no option names the image, even after --session; later
            // ones are stream files.
            o->out = a;
        } else {
            if (!session) {
                *error = a + ": a stream file comes after --session";
                return false;
            }
            session->files.emplace_back();
            file = &session->files.back();
            file->path = a;
        }
    }
    if (o->out.empty()) {
        *error = "no image file named";
        return false;
    }
    return true;
}

bool BuildImage(const BuildOptions& o, std::string* error) {
    Image image;
    image.sector_size = o.sector_size;
    // Counts in 64 bits so that passing the 32-bit sector range shows in the check below instead
    // of wrapping.
    uint64_t next = 0;
    for (const InputSession& in : o.sessions) {
        Session s;
        for (const InputFile& f : in.files) {
            FileEntry e;
            if (!Describe(f, &e, error)) return false;
            e.first_sector = uint32_t(next);
            // Rounds up: 1000 bytes at 512 give 1511 / 512 = 2 sectors. A sector size of 0 gives
            // none, which also avoids dividing by zero.
            e.sector_count = o.sector_size ? uint32_t((uint64_t(e.size) + o.sector_size - 1) / o.sector_size) : 0;
            for (uint32_t bad : f.bad_sectors) {
                if (bad >= e.sector_count) {
                    *error = f.path + ": --bad " + std::to_string(bad) + " lies past its sectors";
                    return false;
                }
                // --bad counts from the file's own first sector, while the image lists sectors
                // counted over all files.
                image.unreadable.push_back(e.first_sector + bad);
            }
            next += e.sector_count;
            if (next > 0xFFFFFFFFull) {
                *error = "more sectors than a backup disk numbers";
                return false;
            }
            for (uint32_t k = 0; k < f.copies; ++k) {
                // Each copy keeps the first sector and sector count of e, so the sectors are
                // counted once per file, outside this loop.
                FileEntry c = e;
                if (f.copies > 1) {
                    // For four copies the shifts are 0, 3, 2 and 1 seconds, so the records don't
                    // come in time order. Their channels are 1, 8, 15 and 6; even record 0 loses
                    // the channel from its name.
                    const uint32_t shift = uint32_t(uint64_t(k) * 40503 % f.copies);
                    c.start = Later(e.start, shift);
                    c.end = Later(e.end, shift);
                    c.channel = 1 + k * 7 % 16;
                }
                // The empty test lets the first record set both bounds, so it has to run before
                // the push_back.
                if (s.files.empty() || Before(c.start, s.begin)) s.begin = c.start;
                if (s.files.empty() || Before(s.end, c.end)) s.end = c.end;
                s.files.push_back(c);
            }
            s.sectors += e.sector_count;
        }
        s.backup = in.backup_given ? in.backup : s.end;
        s.file_count = in.file_count >= 0 ? uint32_t(in.file_count) : uint32_t(s.files.size());
        for (uint32_t k = 1; k < in.copies; ++k) image.sessions.push_back(s);
        // The last of the alike sessions takes s by move, so this must follow the loop that copies
        // it.
        image.sessions.push_back(std::move(s));
    }
    image.used_sectors = uint32_t(next);
    image.total_sectors = o.total_sectors >= 0 ? uint32_t(o.total_sectors) : image.used_sectors;

    const std::vector<uint8_t> tables = EncodeTables(&image);
    // Opening truncates an existing image, so it waits until every input has been described and
    // the tables are ready.
    File out(std::fopen(o.out.c_str(), "wb"));
    if (!out) {
        *error = o.out + ": cannot be written";
        return false;
    }
    if (std::fwrite(tables.data(), 1, tables.size(), out.get()) != tables.size()) {
        *error = "writing the image failed";
        return false;
    }
    size_t k = 0;
    for (const InputSession& in : o.sessions) {
        const Session& s = image.sessions[k];
        // Alike sessions lie side by side in the image but share one set of sectors, so the data
        // is written for the first and the rest are stepped over.
        k += in.copies;
        size_t record = 0;
        for (const InputFile& f : in.files) {
            if (!CopySectors(f.path, s.files[record].size, o.sector_size, s.files[record].sector_count, out.get(),
                             error))
                return false;
            // Skips the file's copies to reach the next file's first record: after a file with
            // three copies, the next one is at index 3.
            record += f.copies;
        }
    }
    // Closing flushes what stdio still holds, so a full disk may show only here. release() keeps
    // the smart pointer from closing the file a second time.
    if (std::fclose(out.release()) != 0) {
        *error = "writing the image failed";
        return false;
    }
    return true;
}

}  // namespace backupimage
