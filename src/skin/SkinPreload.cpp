#include "skin/SkinPreload.h"

namespace zelvane {

SkinPreload::SkinPreload(std::vector<int> ids) : ids_(std::move(ids)) {
    // The worker fills images_ alone until Wait() has joined it.
    worker_ = std::thread([this] {
        for (int id : ids_) {
            std::unique_ptr<SkinImage> image;
            if (LoadSkinPng(id, image)) images_[id] = std::move(image);
        }
    });
}

SkinPreload::~SkinPreload() { Wait(); }

void SkinPreload::Wait() {
    if (worker_.joinable()) worker_.join();
}

bool SkinPreload::Load(int id, std::unique_ptr<SkinImage>& out) {
    Wait();
    auto it = images_.find(id);
    if (it == images_.end() || !it->second) return LoadSkinPng(id, out);
    out = std::move(it->second);
    images_.erase(it);
    return true;
}

}  // namespace zelvane
