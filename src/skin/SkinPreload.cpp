/*
 * One worker thread, started at construction, loads each listed picture and the shape picture's
 * opaque region; every accessor first joins it, so the results are then read only on the calling
 * thread.
 */
#include "skin/SkinPreload.h"

#include <utility>

namespace zelvane {

SkinPreload::SkinPreload(std::vector<int> ids, int shape_id)
    : m_ids(std::move(ids)), m_shapeId(shape_id) {
    // The worker fills m_images and m_shape alone until Wait() has joined it.
    m_worker = std::jthread([this] {
        for (int id : m_ids) {
            std::unique_ptr<SkinImage> image;
            if (!LoadSkinPng(id, image)) continue;
            if (id == m_shapeId) m_shape = OpaqueRegion(*image);
            m_images[id] = std::move(image);
        }
    });
}

SkinPreload::~SkinPreload() {
    Wait();
    if (m_shape) cairo_region_destroy(m_shape);
}

cairo_region_t* SkinPreload::TakeShape() {
    Wait();
    // Handed over once: later calls give null, and the destructor no longer frees it.
    return std::exchange(m_shape, nullptr);
}

void SkinPreload::Wait() {
    if (m_worker.joinable()) m_worker.join();
}

bool SkinPreload::Load(int id, std::unique_ptr<SkinImage>& out) {
    Wait();
    auto it = m_images.find(id);
    // A picture already handed over, or never preloaded, is loaded again now.
    if (it == m_images.end() || !it->second) return LoadSkinPng(id, out);
    out = std::move(it->second);
    m_images.erase(it);
    return true;
}

}  // namespace zelvane
