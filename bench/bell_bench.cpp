// The bell under a flood of bulletins: what one ring costs the UI thread, the slowest ring, and how many
// sounds the real libcanberra is asked to play while bulletins ring at a paced rate.
//   bench_bell [--desktop-sound] [--rate N] [--seconds N]
// Without --desktop-sound the sounds go to an ALSA device that writes them to a temporary file, so a
// machine without a sound card measures the same path as a desktop.

#include "sound/Bell.h"
#include "sound/Canberra.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the plays the bell asks of the real event sound.
class CountedSound : public sound::EventSound {
public:
    CountedSound(std::unique_ptr<sound::EventSound> sound, std::atomic<int>& plays)
        : sound_(std::move(sound)), plays_(plays)
    {
    }
    bool Open() override { return sound_->Open(); }
    sound::PlayResult PlayBell() override
    {
        ++plays_;
        return sound_->PlayBell();
    }

private:
    std::unique_ptr<sound::EventSound> sound_;
    std::atomic<int>& plays_;
};

struct Figures {
    double nanosecondsPerRing = 0;
    double slowestRingMicroseconds = 0;
};

// Calls `ring` `count` times, `every` apart (zero: back to back).
template <typename Ringing> Figures Ring(Ringing ring, long count, Clock::duration every)
{
    Figures figures;
    const Clock::time_point start = Clock::now();
    Clock::duration ringing{};
    for (long call = 0; call < count; ++call) {
        const Clock::time_point due = start + call * every;
        while (Clock::now() < due) {
        }
        const Clock::time_point before = Clock::now();
        ring();
        const Clock::duration took = Clock::now() - before;
        ringing += took;
        figures.slowestRingMicroseconds = std::max(figures.slowestRingMicroseconds,
                                                   std::chrono::duration<double, std::micro>(took).count());
    }
    figures.nanosecondsPerRing = std::chrono::duration<double, std::nano>(ringing).count() / double(count);
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    bool desktopSound = false;
    double rate = 50000;
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--desktop-sound") == 0)
            desktopSound = true;
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::stod(argv[++i]);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else {
            std::fprintf(stderr, "usage: bench_bell [--desktop-sound] [--rate N] [--seconds N]\n");
            return 2;
        }
    }
    QTemporaryDir scratch;
    if (!desktopSound) {
        QFile config(scratch.filePath(QStringLiteral("asound.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        config.write(
            QStringLiteral("pcm.!default { type file slave.pcm \"null\" file \"%1\" format \"raw\" }\n")
                .arg(scratch.filePath(QStringLiteral("heard.raw")))
                .toUtf8());
        config.close();
        qputenv("ALSA_CONFIG_PATH", "/usr/share/alsa/alsa.conf:" + QFile::encodeName(config.fileName()));
    }

    std::atomic<int> plays{0};
    std::atomic<int> beeps{0};
    auto makeBell = [&] {
        return std::make_unique<sound::Bell>(
            [&plays]() -> std::unique_ptr<sound::EventSound> {
                auto canberra = sound::LoadCanberra("Dravik Demo bench", "dravik-demo");
                if (!canberra)
                    return nullptr;
                return std::make_unique<CountedSound>(std::move(canberra), plays);
            },
            [&beeps] { ++beeps; });
    };

    const long flood = 1000000;
    // The same loop around a call that does nothing: how late this machine's scheduler makes any call.
    std::atomic<int> nothing{0};
    const Figures floor = Ring([&nothing] { nothing.fetch_add(1, std::memory_order_relaxed); }, flood, {});

    auto bell = makeBell();
    const Figures unpaced = Ring([&bell] { bell->Ring(); }, flood, {});
    bell.reset();
    const int unpacedPlays = plays.exchange(0);

    bell = makeBell();
    const long paced = long(rate * seconds);
    const Figures steady =
        Ring([&bell] { bell->Ring(); }, paced,
             std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate)));
    QCoreApplication::processEvents();
    bell.reset();

    std::printf("| Flood | Rings | ns per ring | Slowest ring (us) | Sounds asked of libcanberra |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| a call that does nothing, back to back | %ld | %.0f | %.1f | - |\n", flood,
                floor.nanosecondsPerRing, floor.slowestRingMicroseconds);
    std::printf("| back to back | %ld | %.0f | %.1f | %d |\n", flood, unpaced.nanosecondsPerRing,
                unpaced.slowestRingMicroseconds, unpacedPlays);
    std::printf("| %.0f/s for %.0f s | %ld | %.0f | %.1f | %d |\n", rate, seconds, paced,
                steady.nanosecondsPerRing, steady.slowestRingMicroseconds, plays.load());
    if (beeps > 0)
        std::printf("libcanberra could not play: %d beeps instead\n", beeps.load());
    return 0;
}
