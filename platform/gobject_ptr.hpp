// Owners for GLib's objects and allocations: a GObject reference, GLib's own kinds (an error, a
// string, a list), and a signal handler. Each is released with its owner, on every path.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace qb::platform {

// Owns one reference to a GObject; the reference is dropped with the wrapper.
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
    // Hands the reference to a caller that takes it over.
    T* release() { return std::exchange(m_object, nullptr); }

  private:
    T* m_object = nullptr;
};

template <typename T>
T* gobject_ref(T* object) {
    return static_cast<T*>(g_object_ref(object));
}

// GLib's own kinds, each with its own release call.
template <auto Release>
struct GLibDeleter {
    template <typename T>
    void operator()(T* owned) const {
        Release(owned);
    }
};

inline void free_object_list(GSList* list) {
    g_slist_free_full(list, g_object_unref);
}

using GErrorPtr = std::unique_ptr<GError, GLibDeleter<g_error_free>>;
using GCharPtr = std::unique_ptr<gchar, GLibDeleter<g_free>>;
using GStrvPtr = std::unique_ptr<gchar*, GLibDeleter<g_strfreev>>;
using GHashTablePtr = std::unique_ptr<GHashTable, GLibDeleter<g_hash_table_unref>>;
using GVariantPtr = std::unique_ptr<GVariant, GLibDeleter<g_variant_unref>>;
using GBytesPtr = std::unique_ptr<GBytes, GLibDeleter<g_bytes_unref>>;
// A list that borrows its items.
using GListPtr = std::unique_ptr<GList, GLibDeleter<g_list_free>>;
// A list that owns one reference to each of its items.
using GObjectListPtr = std::unique_ptr<GSList, GLibDeleter<free_object_list>>;

// One signal handler of an object, disconnected when this goes, so that a handler never runs
// for an owner that is gone. It keeps a reference to the object, so the disconnect always finds
// it.
class SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
        : m_instance(G_OBJECT(g_object_ref(instance))),
          m_id(g_signal_connect(instance, signal, handler, data)) {}
    ~SignalConnection() { disconnect(); }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(std::move(other.m_instance)), m_id(std::exchange(other.m_id, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_instance = std::move(other.m_instance);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }

    void disconnect() {
        if (m_instance && m_id != 0 && g_signal_handler_is_connected(m_instance.get(), m_id)) {
            g_signal_handler_disconnect(m_instance.get(), m_id);
        }
        m_id = 0;
        m_instance.reset();
    }

  private:
    GObjectPtr<GObject> m_instance;
    gulong m_id = 0;
};

}  // namespace qb::platform
