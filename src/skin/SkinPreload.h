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
    // `shape_id`, when set, also has the opaque region of that picture worked
    // out on the worker.
    explicit SkinPreload(std::vector<int> ids, int shape_id = 0);
    ~SkinPreload();
    SkinPreload(const SkinPreload&) = delete;
    SkinPreload& operator=(const SkinPreload&) = delete;

    // As LoadSkinPng: the preloaded picture when there is one (waiting for the
    // worker if need be), else loaded now.
    bool Load(int id, std::unique_ptr<SkinImage>& out);
    // The opaque region of the shape picture, handed over once; null when there
    // is none. The caller owns it.
    cairo_region_t* TakeShape();

private:
    void Wait();

    std::vector<int> m_ids;
    int m_shapeId;
    std::map<int, std::unique_ptr<SkinImage>> m_images;
    cairo_region_t* m_shape = nullptr;
    std::jthread m_worker;
};

}  // namespace zelvane
