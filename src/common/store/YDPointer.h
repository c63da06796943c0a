#ifndef YDPOINTER_H
#define YDPOINTER_H

// Sole owner of one object: deletes it when destroyed and cannot be copied.
template <typename T>
class YDPointer
{
public:
    explicit YDPointer(T* ptr = nullptr) : _ptr(ptr) {}
    ~YDPointer() { delete _ptr; }
    YDPointer(const YDPointer&) = delete;
    YDPointer& operator=(const YDPointer&) = delete;

    // Takes ownership of ptr; the object held so far is deleted.
    YDPointer& operator=(T* ptr)
    {
        if (ptr != _ptr) {
            delete _ptr;
            _ptr = ptr;
        }
        return *this;
    }

    T* operator->() const { return _ptr; }
    T& operator*() const { return *_ptr; }
    bool isNull() const { return _ptr == nullptr; }

private:
    T* _ptr;
};

#endif
