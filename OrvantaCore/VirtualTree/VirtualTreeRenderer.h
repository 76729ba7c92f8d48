#pragma once

// Draws a built tree into the current OpenGL context: one instanced draw per
// kind of object (persons, labelled persons, families, connections, labels,
// the selection ring), names and pictures from a label atlas. Instances are
// made again only when the scene, the positions, the selection or the look
// changed; a frame otherwise only picks the labels of the nearest objects.

#include "OrvantaCore/VirtualTree/Layout/VirtualTreeScene.h"

#include <QColor>
#include <QImage>
#include <QVector3D>

#include <functional>
#include <memory>
#include <vector>

class VirtualTreeCamera;

// The look settings (codes in docs/virtual-tree.md).
struct VirtualTreeLook {
    int personObject = 0;   // 0 cards, 1 spheres, 2 boxes
    int personColor = 0;    // 0 one colour, 1 generation, 2 line, 3 century of birth, 4 gender
    bool deadDarker = true;
    bool pictures = true;
    int familyObject = 1;   // 0 none, 1 ring, 2 two linked rings
    int familyColor = 0;    // 0 neutral, 1 generation, 2 decade of marriage
    int connectionThickness = 0; // 0 lines, 1 tubes, 2 thick tubes
    int connectionColor = 0;     // 0 neutral, 1 generation, 2 kind
    int lighting = 1;       // 0 flat, 1 soft from above the camera, 2 strong side light
    int background = 2;     // 0 black, 1 white, 2 vertical gradient, 3 the window's tint
    QColor windowTint = QColor(236, 236, 236);

    bool operator==(const VirtualTreeLook&) const = default;
};

class VirtualTreeRenderer {
public:
    VirtualTreeRenderer();
    ~VirtualTreeRenderer();

    // Colours, without OpenGL (tests probe them in frames).
    static QColor personColor(const VirtualTreePersonObject& person, const VirtualTreeLook& look);
    static QColor familyColor(const VirtualTreeFamilyObject& family, const VirtualTreeLook& look);
    static QColor connectionColor(const VirtualTreeLink& link, const VirtualTreeLook& look);
    // Top and bottom of the background.
    static std::pair<QColor, QColor> backgroundColors(const VirtualTreeLook& look);

    void setLook(const VirtualTreeLook& look);
    const VirtualTreeLook& look() const { return look_; }
    // A new scene (null: none); positions come with each draw.
    void setScene(const VirtualTreeScene* scene);
    void positionsChanged() { instancesDirty_ = true; }
    void selectionChanged() { instancesDirty_ = true; }
    // An object's label or picture changed: its slot is drawn again.
    void labelChanged(int index);

    // The picture of a person object, null while none is ready.
    using PictureProvider = std::function<QImage(int index)>;
    void setPictureProvider(PictureProvider provider) { pictureProvider_ = std::move(provider); }

    // With the context current: the whole frame into the viewport of the camera.
    void draw(const std::vector<QVector3D>& positions, int selected, const VirtualTreeCamera& camera);
    // With the context current: drops every OpenGL resource.
    void releaseResources();

    // What frames cost, for tests and the benchmark.
    int labelRasterizationCount() const;
    int instanceRebuildCount() const { return instanceRebuilds_; }
    int labelsShown() const { return labelsShown_; }
    // Whether the last frame left labels to draw for want of budget.
    bool labelsPending() const { return labelsPending_; }

    // The lift of the selected object above its place, in units of its height.
    static constexpr float selectionLift = 0.35f;

private:
    struct Private;
    void rebuildInstances(const std::vector<QVector3D>& positions, int selected);
    void drawBackground();
    void drawLabels(int selected, const VirtualTreeCamera& camera);

    std::unique_ptr<Private> d_;
    const VirtualTreeScene* scene_ = nullptr;
    VirtualTreeLook look_;
    PictureProvider pictureProvider_;
    bool instancesDirty_ = true;
    int instanceRebuilds_ = 0;
    int labelsShown_ = 0;
    bool labelsPending_ = false;
};
