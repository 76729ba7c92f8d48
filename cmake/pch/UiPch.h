// Precompiled for every library and test that uses widgets: the model
// layers' headers and the Qt Widgets headers most files of the user
// interface include.
#pragma once

#include "CorePch.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
