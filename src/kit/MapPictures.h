// Map pictures drawn beside the other work of an extraction. Drawing a
// whole map and compressing its picture is by far the slowest part of
// converting an archive's entries, and every map is drawn on its own, so
// the maps are drawn on a few worker threads while the caller goes on with
// the other entries; the caller takes each result at the entry's place, so
// what it prints stays in entry order.
#pragma once

#include "archive/WarArchive.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quarvane::kit {

class MapPictures {
public:
    // archive must outlive this object and stay unchanged while it exists.
    // At most maxWorkers threads draw (by default as many as the machine
    // has cores, up to four); with none, wait() draws.
    explicit MapPictures(const WarArchive& archive, unsigned maxWorkers = defaultWorkers());
    // Stops taking maps and waits for those being drawn.
    ~MapPictures();
    MapPictures(const MapPictures&) = delete;
    MapPictures& operator=(const MapPictures&) = delete;

    // Queues the map (PUD bytes) to be drawn into a PNG at path, as
    // writeMapPicture does; returns its number for wait().
    std::size_t add(std::vector<std::uint8_t> pud, std::string path);
    // Waits until map job is drawn: empty when it was, else the text of the
    // Error that stopped it. Anything else it threw is thrown here. Where no
    // worker thread could be started, the maps are drawn here, in order.
    std::string wait(std::size_t job);

    static unsigned defaultWorkers();

private:
    void work(std::stop_token stop);
    void drawQueued();

    const WarArchive& mArchive;
    unsigned mMaxWorkers;
    std::mutex mMutex;
    std::condition_variable_any mReady;
    std::deque<std::packaged_task<std::string()>> mQueue;
    std::vector<std::future<std::string>> mResults;
    // Last, so that the workers stop before what they use goes.
    std::vector<std::jthread> mWorkers;
};

} // namespace quarvane::kit
