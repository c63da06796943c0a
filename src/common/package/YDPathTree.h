#ifndef YDPATHTREE_H
#define YDPATHTREE_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <utility>

// The paths an extraction has met, as a tree of path components with a Value for each
// node. A node is found by its parent and its own component, so a path costs one lookup per
// component and its length once, however deep it is and however many paths share its start.
template <typename Value>
class YDPathTree
{
public:
    // The node of the empty path, the target directory itself.
    static constexpr int ROOT = 0;

    YDPathTree() : _values(1) {}

    // The node of component below parent, added with a default Value when it is new.
    int child(int parent, const QByteArray& component)
    {
        const std::pair<int, QByteArray> key(parent, component);
        const auto known = _children.constFind(key);
        if (known != _children.cend())
            return *known;
        const int node = int(_values.size());
        _values.emplaceBack();
        _children.insert(key, node);
        return node;
    }

    // Valid until the next child() call adds a node.
    Value& operator[](int node) { return _values[node]; }

private:
    QHash<std::pair<int, QByteArray>, int> _children;
    QList<Value> _values; // not std::vector: Value may be bool
};

#endif
