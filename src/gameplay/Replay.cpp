#include "gameplay/Replay.h"

#include <zlib.h>

#include <unistd.h>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

// The file, little-endian:
//   "HOOPSRPL", u16 format, u16 simulation, u8 mode, u8 flags (1 zoom, 2 sound), u8 far,
//   u8 ball, u16 time, u16 goal-attack time, i32 best, u16 width, u16 height, u32 start step,
//   f64 start time, u32 end step, i32 score, u32 event count, the events, u32 CRC-32 of all
//   before it.
// An event: a varint of steps since the one before (the first: since the scene's load), a
// byte of kind (3 bits), finger (4 bits) and "position in sixteenths" (1 bit), then for a
// touch its position: two zigzag varints of sixteenths of a pixel from the last touch so
// given, or two f32 when the position is no whole sixteenth; for a screen size two varints.
// A straight swipe then costs about six bytes an event.

namespace {

// std::bit_cast is missing from the browser build's standard library.
template <class To, class From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

}  // namespace

namespace {

constexpr char kMagic[8] = {'H', 'O', 'O', 'P', 'S', 'R', 'P', 'L'};
constexpr std::size_t kHeaderBytes = 8 + 2 + 2 + 4 + 2 + 2 + 4 + 2 + 2 + 4 + 8 + 4 + 4 + 4;
constexpr std::size_t kCrcBytes = 4;
constexpr std::uint8_t kSixteenths = 0x80;
// Positions kept in sixteenths fit a float's 24-bit mantissa.
constexpr float kMaxSixteenths = 16.0f * 65536.0f;

std::uint32_t crcOf(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

class Writer {
  public:
    std::string out;
    template <class T>
    void fixed(T v) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>(u >> (8 * i)));
    }
    void varint(std::uint32_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v));
    }
    void zigzag(std::int32_t v) {
        varint((static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31));
    }
};

class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return ok_; }
    std::size_t left() const { return in_.size() - at_; }
    template <class T>
    T fixed() {
        using U = std::make_unsigned_t<T>;
        if (left() < sizeof(T)) return fail<T>();
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(in_[at_++])) << (8 * i));
        return static_cast<T>(u);
    }
    // At most five bytes, and a value that fits 32 bits.
    std::uint32_t varint() {
        std::uint64_t v = 0;
        for (int i = 0; i < 5; ++i) {
            if (left() == 0) return fail<std::uint32_t>();
            const auto b = static_cast<unsigned char>(in_[at_++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << (7 * i);
            if (!(b & 0x80))
                return v > 0xffffffffu ? fail<std::uint32_t>() : static_cast<std::uint32_t>(v);
        }
        return fail<std::uint32_t>();
    }
    std::int32_t zigzag() {
        const std::uint32_t u = varint();
        return static_cast<std::int32_t>((u >> 1) ^ (~(u & 1) + 1));
    }

  private:
    template <class T>
    T fail() {
        ok_ = false;
        at_ = in_.size();
        return T{};
    }
    std::string_view in_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// A whole number of sixteenths of a pixel, as a float holds it exactly.
std::optional<std::int32_t> sixteenths(float v) {
    const float q = v * 16.0f;
    if (!std::isfinite(q) || std::fabs(q) > kMaxSixteenths || q != std::floor(q))
        return std::nullopt;
    return static_cast<std::int32_t>(q);
}

bool isTouch(ReplayEvent::Kind k) {
    return k <= ReplayEvent::TouchCancelled;
}

}  // namespace

const char* replayModeName(GameModel::PlayMode mode) {
    switch (mode) {
        case GameModel::Classic:
            return "classic";
        case GameModel::TimeAttack:
            return "timeattack";
        case GameModel::GoalAttack:
            return "goalattack";
    }
    return "?";
}

std::uint32_t Replay::maxSteps(GameModel::PlayMode mode, std::int32_t gameTime) {
    // A TimeAttack game lasts its clock, and the pause stops the clock: a quarter of an hour
    // of pauses on top. The others end by the player's play alone: an hour.
    if (mode == GameModel::TimeAttack)
        return static_cast<std::uint32_t>(std::max(gameTime, 0) + 15 * 60) * 50;
    return 60 * 60 * 50;
}

std::string Replay::encode() const {
    Writer w;
    w.out.append(kMagic, sizeof kMagic);
    w.fixed<std::uint16_t>(FORMAT);
    w.fixed<std::uint16_t>(simulation);
    w.fixed<std::uint8_t>(static_cast<std::uint8_t>(mode));
    w.fixed<std::uint8_t>(static_cast<std::uint8_t>((zoom ? 1 : 0) | (sound ? 2 : 0)));
    w.fixed<std::uint8_t>(static_cast<std::uint8_t>(far));
    w.fixed<std::uint8_t>(static_cast<std::uint8_t>(ball));
    w.fixed<std::uint16_t>(static_cast<std::uint16_t>(gameTime));
    w.fixed<std::uint16_t>(static_cast<std::uint16_t>(goalTime));
    w.fixed<std::int32_t>(best);
    w.fixed<std::uint16_t>(static_cast<std::uint16_t>(width));
    w.fixed<std::uint16_t>(static_cast<std::uint16_t>(height));
    w.fixed<std::uint32_t>(startStep);
    w.fixed<std::uint64_t>(bitCast<std::uint64_t>(startTime));
    w.fixed<std::uint32_t>(endStep);
    w.fixed<std::int32_t>(score);
    w.fixed<std::uint32_t>(static_cast<std::uint32_t>(events.size()));
    std::uint32_t step = 0;
    std::int32_t lastX = 0, lastY = 0;
    for (const ReplayEvent& e : events) {
        w.varint(e.step - step);
        step = e.step;
        std::uint8_t head = static_cast<std::uint8_t>(e.kind | ((e.finger & 0x0f) << 3));
        if (isTouch(e.kind)) {
            const auto qx = sixteenths(e.x), qy = sixteenths(e.y);
            if (qx && qy) {
                w.fixed<std::uint8_t>(head | kSixteenths);
                w.zigzag(*qx - lastX);
                w.zigzag(*qy - lastY);
                lastX = *qx;
                lastY = *qy;
            } else {
                w.fixed<std::uint8_t>(head);
                w.fixed<std::uint32_t>(bitCast<std::uint32_t>(e.x));
                w.fixed<std::uint32_t>(bitCast<std::uint32_t>(e.y));
            }
        } else {
            w.fixed<std::uint8_t>(head);
            if (e.kind == ReplayEvent::Screen) {
                w.varint(static_cast<std::uint32_t>(e.x));
                w.varint(static_cast<std::uint32_t>(e.y));
            }
        }
    }
    w.fixed<std::uint32_t>(crcOf(w.out));
    return std::move(w.out);
}

std::optional<Replay> Replay::decode(std::string_view bytes, std::string& reason) {
    auto refuse = [&](std::string why) -> std::optional<Replay> {
        reason = std::move(why);
        return std::nullopt;
    };
    if (bytes.size() > MAX_BYTES)
        return refuse("too large: " + std::to_string(bytes.size()) +
                      " bytes, a replay has at most " + std::to_string(MAX_BYTES));
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a replay file");
    if (bytes.size() < kHeaderBytes + kCrcBytes)
        return refuse("truncated: " + std::to_string(bytes.size()) +
                      " bytes, shorter than a replay's header");
    const std::string_view body = bytes.substr(0, bytes.size() - kCrcBytes);
    Reader r(body.substr(sizeof kMagic));
    const auto format = r.fixed<std::uint16_t>();
    if (format != FORMAT)
        return refuse("replay format " + std::to_string(format) + ", this game reads format " +
                      std::to_string(FORMAT));
    Reader tail(bytes.substr(body.size()));
    if (tail.fixed<std::uint32_t>() != crcOf(body))
        return refuse("the checksum does not match: the file is damaged or truncated");

    Replay p;
    p.simulation = r.fixed<std::uint16_t>();
    if (p.simulation != SIMULATION)
        return refuse("made by simulation version " + std::to_string(p.simulation) +
                      "; this game plays version " + std::to_string(SIMULATION) +
                      " and would not score it the same");
    const auto mode = r.fixed<std::uint8_t>();
    const auto flags = r.fixed<std::uint8_t>();
    p.far = r.fixed<std::uint8_t>();
    p.ball = r.fixed<std::uint8_t>();
    p.gameTime = r.fixed<std::uint16_t>();
    p.goalTime = r.fixed<std::uint16_t>();
    p.best = r.fixed<std::int32_t>();
    p.width = r.fixed<std::uint16_t>();
    p.height = r.fixed<std::uint16_t>();
    p.startStep = r.fixed<std::uint32_t>();
    p.startTime = bitCast<double>(r.fixed<std::uint64_t>());
    p.endStep = r.fixed<std::uint32_t>();
    p.score = r.fixed<std::int32_t>();
    const auto count = r.fixed<std::uint32_t>();
    if (mode < GameModel::Classic || mode > GameModel::GoalAttack)
        return refuse("unknown mode " + std::to_string(mode));
    p.mode = static_cast<GameModel::PlayMode>(mode);
    if (flags > 3) return refuse("unknown flags " + std::to_string(flags));
    p.zoom = flags & 1;
    p.sound = flags & 2;
    if (p.far > 2) return refuse("distance step " + std::to_string(p.far) + " is not 0, 1 or 2");
    if (p.ball < 1 || p.ball > 6)
        return refuse("ball " + std::to_string(p.ball) + " is not 1 to 6");
    if (p.gameTime < 1 || p.gameTime > GameModel::kLongestGameTime)
        return refuse("game time " + std::to_string(p.gameTime) + " s is not one the clock runs");
    if (p.goalTime < 1 || p.goalTime > GameModel::kLongestGameTime)
        return refuse("goal-attack time " + std::to_string(p.goalTime) +
                      " s is not one the clock runs");
    if (p.best < 0 || p.score < 0) return refuse("a negative score");
    if (p.width < 1 || p.height < 1 || p.width > MAX_SCREEN_SIDE || p.height > MAX_SCREEN_SIDE)
        return refuse("screen " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                      " is not 1 to " + std::to_string(MAX_SCREEN_SIDE) + " a side");
    if (p.startStep > MAX_START_STEP)
        return refuse("the game's scene begins after ten hours of play");
    if (!std::isfinite(p.startTime) || p.startTime < 0 || p.startTime > MAX_START_STEP * 0.02 + 1)
        return refuse("the scene's start time is not a time of play");
    if (p.endStep < 1 || p.endStep > MAX_STEPS)
        return refuse("the game lasts " + std::to_string(p.endStep) +
                      " steps: a replay holds 1 to " + std::to_string(MAX_STEPS));
    // Each event takes two bytes at least: a count the rest cannot hold is refused unread.
    if (count > MAX_EVENTS)
        return refuse(std::to_string(count) + " events: a replay holds at most " +
                      std::to_string(MAX_EVENTS));
    if (count > (body.size() - kHeaderBytes) / 2)
        return refuse("truncated: " + std::to_string(count) + " events announced, room for fewer");
    p.events.reserve(count);

    std::uint32_t step = 0, gameStart = 0;
    std::int32_t lastX = 0, lastY = 0;
    std::int32_t w = p.width, h = p.height;
    std::array<bool, MAX_FINGER + 1> down{};
    std::array<std::uint32_t, MAX_FINGER + 1> lastStep{};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string at = "event " + std::to_string(i + 1) + ": ";
        const std::uint32_t delta = r.varint();
        const auto head = r.fixed<std::uint8_t>();
        if (!r.ok()) return refuse(at + "truncated");
        if (delta > p.endStep - step)
            return refuse(at + "comes after the game's end at step " + std::to_string(p.endStep));
        step += delta;
        if (step == 0) return refuse(at + "comes before the scene's first step");
        ReplayEvent e;
        e.step = step;
        const int kind = head & 0x07;
        if (kind > ReplayEvent::PauseClosed)
            return refuse(at + "unknown kind " + std::to_string(kind));
        e.kind = static_cast<ReplayEvent::Kind>(kind);
        e.finger = static_cast<std::uint8_t>((head >> 3) & 0x0f);
        const bool inSixteenths = head & kSixteenths;
        if (isTouch(e.kind)) {
            if (inSixteenths) {
                const std::int64_t qx = static_cast<std::int64_t>(lastX) + r.zigzag();
                const std::int64_t qy = static_cast<std::int64_t>(lastY) + r.zigzag();
                if (!r.ok()) return refuse(at + "truncated");
                if (std::abs(qx) > kMaxSixteenths || std::abs(qy) > kMaxSixteenths)
                    return refuse(at + "outside the screen");
                lastX = static_cast<std::int32_t>(qx);
                lastY = static_cast<std::int32_t>(qy);
                e.x = static_cast<float>(lastX) / 16.0f;
                e.y = static_cast<float>(lastY) / 16.0f;
            } else {
                e.x = bitCast<float>(r.fixed<std::uint32_t>());
                e.y = bitCast<float>(r.fixed<std::uint32_t>());
                if (!r.ok()) return refuse(at + "truncated");
            }
            if (!(e.x >= 0 && e.y >= 0 && e.x <= static_cast<float>(w) &&
                  e.y <= static_cast<float>(h)))
                return refuse(at + "a touch outside the " + std::to_string(w) + "x" +
                              std::to_string(h) + " screen");
            // A finger changes once a step, goes down before it moves or lifts.
            if (lastStep[e.finger] == step && (down[e.finger] || e.kind != ReplayEvent::TouchBegan))
                return refuse(at + "finger " + std::to_string(e.finger) +
                              " has two events at step " + std::to_string(step));
            if (e.kind != ReplayEvent::TouchBegan && !down[e.finger])
                return refuse(at + "finger " + std::to_string(e.finger) +
                              " moves or lifts before it is down");
            lastStep[e.finger] = step;
            down[e.finger] = e.kind == ReplayEvent::TouchBegan || e.kind == ReplayEvent::TouchMoved;
        } else {
            const int choices = e.kind == ReplayEvent::PauseClosed ? ReplayEvent::NEW_GAME : 0;
            if (inSixteenths || e.finger > choices) return refuse(at + "unknown flags");
            if (e.kind == ReplayEvent::Screen) {
                w = static_cast<std::int32_t>(r.varint());
                h = static_cast<std::int32_t>(r.varint());
                if (!r.ok()) return refuse(at + "truncated");
                if (w < 1 || h < 1 || w > MAX_SCREEN_SIDE || h > MAX_SCREEN_SIDE)
                    return refuse(at + "a screen size that is not 1 to " +
                                  std::to_string(MAX_SCREEN_SIDE) + " a side");
                e.x = static_cast<float>(w);
                e.y = static_cast<float>(h);
            } else if (e.kind == ReplayEvent::Restart ||
                       (e.kind == ReplayEvent::PauseClosed && e.finger == ReplayEvent::NEW_GAME)) {
                gameStart = step;
            }
        }
        p.events.push_back(e);
    }
    if (r.left() != 0) return refuse("bytes after the last event");
    if (p.endStep - gameStart > maxSteps(p.mode, p.gameTime))
        return refuse("the game lasts " + std::to_string((p.endStep - gameStart) / 50) +
                      " s, longer than a " + replayModeName(p.mode) + " game can");
    return p;
}

bool Replay::save(const std::filesystem::path& file, std::string& error) const {
    const std::string bytes = encode();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path temp = file.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = temp.string() + ": cannot be written";
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    // The bytes reach the disk before the name points at them.
    if (FILE* f = std::fopen(temp.c_str(), "rb")) {
        fsync(fileno(f));
        std::fclose(f);
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = file.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::optional<Replay> Replay::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return std::nullopt;
    }
    std::string bytes(MAX_BYTES + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::string reason;
    auto replay = decode(bytes, reason);
    if (!replay) error = file.string() + ": not a replay this game can play: " + reason;
    return replay;
}
