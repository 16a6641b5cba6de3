#pragma once
// The host's own shape classes, as far as the component needs them: one table entry hands
// the component a shape_class and proceeds only when it is a part_class.
class shape_class {
public:
    virtual ~shape_class() = default;
};

class part_class : public shape_class {};
