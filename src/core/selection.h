#pragma once

#include <QObject>

#include <cstdint>

// The selected offset, shared by every view of the document: the grid, and the
// tool windows that follow it. It may lie past the end of the buffer (a cell
// of the last page beyond the file's end can be selected).
class Selection : public QObject {
    Q_OBJECT
public:
    explicit Selection(QObject* parent = nullptr) : QObject(parent) {}

    std::int32_t offset() const { return offset_; }

    // Emits changed() when the offset is a new one.
    void setOffset(std::int32_t offset)
    {
        if (offset == offset_)
            return;
        offset_ = offset;
        emit changed(offset_);
    }

signals:
    void changed(std::int32_t offset);

private:
    std::int32_t offset_ = 0;
};
