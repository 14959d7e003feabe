/*
 * Builds a search tree whose parents own their children while each child keeps a plain pointer
 * back, so a node must not outlive its parent.
 */
#include "unitkinds/EscapeNode.h"

#include <cmath>

EscapeNode::EscapeNode(float px, float py, float nodeBearing) : x(px), y(py), bearing(nodeBearing) {}

// Links upward only; the new node is not entered in the parent's children here.
EscapeNode::EscapeNode(EscapeNode* parentNode, float nodeBearing)
    : x(parentNode->x + kStepMetres * std::cos(nodeBearing)),
      y(parentNode->y + kStepMetres * std::sin(nodeBearing)), bearing(nodeBearing), parent(parentNode)
{
}

EscapeNode::~EscapeNode()
{
    for (std::unique_ptr<EscapeNode>& child : children)
        child.reset();
}

int32_t EscapeNode::Depth() const
{
    int32_t depth = 0;
    for (const EscapeNode* node = parent; node; node = node->parent)
        ++depth;
    return depth;
}
