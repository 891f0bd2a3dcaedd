#pragma once

#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "skin/SkinImage.h"

namespace zelvane {

// Decodes skin pictures on a worker thread, so that start-up can overlap the
// decoding with the toolkit's own set-up. The pictures are handed over once.
class SkinPreload {
public:
    explicit SkinPreload(std::vector<int> ids);
    ~SkinPreload();
    SkinPreload(const SkinPreload&) = delete;
    SkinPreload& operator=(const SkinPreload&) = delete;

    // As LoadSkinPng: the preloaded picture when there is one (waiting for the
    // worker if need be), else loaded now.
    bool Load(int id, std::unique_ptr<SkinImage>& out);

private:
    void Wait();

    std::vector<int> ids_;
    std::map<int, std::unique_ptr<SkinImage>> images_;
    std::thread worker_;
};

}  // namespace zelvane
