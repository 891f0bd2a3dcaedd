#include "skin/SkinPreload.h"

#include <utility>

namespace zelvane {

SkinPreload::SkinPreload(std::vector<int> ids, int shape_id)
    : ids_(std::move(ids)), shape_id_(shape_id) {
    // The worker fills images_ and shape_ alone until Wait() has joined it.
    worker_ = std::thread([this] {
        for (int id : ids_) {
            std::unique_ptr<SkinImage> image;
            if (!LoadSkinPng(id, image)) continue;
            if (id == shape_id_) shape_ = OpaqueRegion(*image);
            images_[id] = std::move(image);
        }
    });
}

SkinPreload::~SkinPreload() {
    Wait();
    if (shape_) cairo_region_destroy(shape_);
}

cairo_region_t* SkinPreload::TakeShape() {
    Wait();
    return std::exchange(shape_, nullptr);
}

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
