#pragma once
#include "core/memory/qzmemory.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename Signature> class qzfunction;

// Owning callable for callbacks, thread bodies and parallel-for bodies. A small plain-byte callable
// lives in the 32-byte inline buffer; any other one in a counted block of exactly its size. Copies
// are deep; moves go through Swap. An empty function has a null manager and must not be called.
// Not synchronised.
template <typename R, typename... Args> class qzfunction<R(Args...)>
{
public:
    static constexpr std::uint64_t kInlineBytes = 32;

    enum Operation : int
    {
        kCopyConstruct = 0, // destination from source
        kDestroy = 1,       // destination; source null
    };

    using Invoker = R (*)(void* callable, Args... args);
    using Manager = void (*)(void* destination, const void* source, int operation);

    qzfunction() = default;

    qzfunction(std::nullptr_t) {}

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, qzfunction> &&
                                                      std::is_invocable_r_v<R, std::decay_t<F>&, Args...>>>
    qzfunction(F&& callable)
    {
        Construct(std::forward<F>(callable));
    }

    qzfunction(const qzfunction& other) { CopyFrom(other); }

    qzfunction(qzfunction&& other) noexcept { Swap(*this, other); }

    qzfunction& operator=(const qzfunction& other)
    {
        if (this != &other)
        {
            Destroy();
            CopyFrom(other);
        }
        return *this;
    }

    qzfunction& operator=(qzfunction&& other) noexcept
    {
        if (this != &other)
        {
            Destroy();
            Swap(*this, other);
        }
        return *this;
    }

    ~qzfunction() { Destroy(); }

    R operator()(Args... args) const;

    // Releases the callable; the function is empty afterwards.
    void Destroy();

    // Exchanges two functions. A callable held inline moves with its bytes, so its pointer is
    // re-aimed at the inline buffer of the object that now holds it; a heap pointer moves unchanged.
    static void Swap(qzfunction& a, qzfunction& b) noexcept;

    bool IsEmpty() const { return m_Manager == nullptr; }

    explicit operator bool() const { return m_Manager != nullptr; }

    bool IsInline() const { return m_Callable == m_Inline; }

    const void* GetCallable() const { return m_Callable; }

    std::uint64_t GetSize() const { return m_Size; }

private:
    // Only plain-byte callables go inline: Swap exchanges raw bytes, which would break a capture
    // that points into itself (a short std::string, for one).
    template <typename F>
    static constexpr bool kFitsInline = sizeof(F) <= kInlineBytes &&
                                        alignof(F) <= 16 && std::is_trivially_copyable_v<F>;

    template <typename F> void Construct(F&& callable);
    void CopyFrom(const qzfunction& other);

    template <typename F> static R Invoke(void* callable, Args... args)
    {
        return static_cast<R>((*static_cast<F*>(callable))(std::forward<Args>(args)...));
    }

    template <typename F> static void Manage(void* destination, const void* source, int operation)
    {
        if constexpr (std::is_trivially_copyable_v<F>)
        {
            if (operation == kCopyConstruct)
            {
                std::memcpy(destination, source, sizeof(F));
            }
        }
        else if (operation == kCopyConstruct)
        {
            ::new (destination) F(*static_cast<const F*>(source));
        }
        else if (operation == kDestroy)
        {
            static_cast<F*>(destination)->~F();
        }
    }

    alignas(16) unsigned char m_Inline[kInlineBytes] = {};
    void* m_Callable = nullptr;
    std::uint64_t m_Size = 0; // bytes of the callable
    Invoker m_Invoker = nullptr;
    Manager m_Manager = nullptr;
};

template <typename R, typename... Args> template <typename F> void qzfunction<R(Args...)>::Construct(F&& callable)
{
    using Stored = std::decay_t<F>;
    static_assert(alignof(Stored) <= 16, "counted blocks are 16-byte aligned");
    static_assert(std::is_copy_constructible_v<Stored>, "copies of a qzfunction are deep");
    if constexpr (std::is_pointer_v<std::remove_cvref_t<F>> || std::is_member_pointer_v<std::remove_cvref_t<F>>)
    {
        if (callable == nullptr)
        {
            return;
        }
    }
    void* storage = m_Inline;
    if constexpr (!kFitsInline<Stored>)
    {
        storage = qzmemory_AllocateBuffer(sizeof(Stored), false);
    }
    ::new (storage) Stored(std::forward<F>(callable));
    m_Callable = storage;
    m_Size = sizeof(Stored);
    m_Invoker = &Invoke<Stored>;
    m_Manager = &Manage<Stored>;
}

template <typename R, typename... Args> void qzfunction<R(Args...)>::CopyFrom(const qzfunction& other)
{
    if (other.m_Manager == nullptr)
    {
        return;
    }
    m_Callable = other.IsInline() ? static_cast<void*>(m_Inline) : qzmemory_AllocateBuffer(other.m_Size, false);
    m_Size = other.m_Size;
    m_Invoker = other.m_Invoker;
    m_Manager = other.m_Manager;
    m_Manager(m_Callable, other.m_Callable, kCopyConstruct);
}

template <typename R, typename... Args> R qzfunction<R(Args...)>::operator()(Args... args) const
{
    assert(m_Invoker != nullptr && "an empty qzfunction is never called");
    if (m_Invoker == nullptr)
    {
        if constexpr (std::is_void_v<R>)
        {
            return;
        }
        else if constexpr (std::is_default_constructible_v<R>)
        {
            return R();
        }
        else
        {
            std::abort();
        }
    }
    return m_Invoker(m_Callable, std::forward<Args>(args)...);
}

template <typename R, typename... Args> void qzfunction<R(Args...)>::Destroy()
{
    if (m_Manager == nullptr)
    {
        return;
    }
    m_Manager(m_Callable, nullptr, kDestroy);
    if (m_Callable != m_Inline)
    {
        qzmemory_Free(m_Callable);
    }
    m_Callable = nullptr;
    m_Size = 0;
    m_Invoker = nullptr;
    m_Manager = nullptr;
}

template <typename R, typename... Args> void qzfunction<R(Args...)>::Swap(qzfunction& a, qzfunction& b) noexcept
{
    if (&a == &b)
    {
        return;
    }
    const bool aInline = a.m_Callable == a.m_Inline;
    const bool bInline = b.m_Callable == b.m_Inline;
    unsigned char bytes[kInlineBytes];
    std::memcpy(bytes, a.m_Inline, kInlineBytes);
    std::memcpy(a.m_Inline, b.m_Inline, kInlineBytes);
    std::memcpy(b.m_Inline, bytes, kInlineBytes);
    std::swap(a.m_Callable, b.m_Callable);
    std::swap(a.m_Size, b.m_Size);
    std::swap(a.m_Invoker, b.m_Invoker);
    std::swap(a.m_Manager, b.m_Manager);
    if (bInline)
    {
        a.m_Callable = a.m_Inline;
    }
    if (aInline)
    {
        b.m_Callable = b.m_Inline;
    }
}
