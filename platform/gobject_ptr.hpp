// Owns one reference to a GObject; the reference is dropped with the wrapper.
#pragma once

#include <glib-object.h>

#include <utility>

namespace qb::platform {

template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted) : m_object(adopted) {}
    ~GObjectPtr() { reset(); }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    void reset() {
        if (m_object != nullptr) {
            g_object_unref(m_object);
            m_object = nullptr;
        }
    }

  private:
    T* m_object = nullptr;
};

template <typename T>
T* gobject_ref(T* object) {
    return static_cast<T*>(g_object_ref(object));
}

}  // namespace qb::platform

#define GOBJECT_REF(object) ::qb::platform::gobject_ref(object)
