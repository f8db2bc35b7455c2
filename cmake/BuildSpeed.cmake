# What makes a build cheaper without changing what it builds, applied to the folders' targets from here.
#
# Precompiled headers (DRAVIK_PCH): the standard library's and Qt's headers take most of every compile.
# Each build compiles them once per flag set (no Qt, Qt Core, Qt Widgets) and every target of the project
# reuses the set its links give it. Nothing may need them: with DRAVIK_PCH=OFF the code builds as it is,
# and CI's plain build is built that way.
#
# Unity builds of the libraries (DRAVIK_UNITY): a library's files compiled a few at a time, as one. Off
# by default, as a change to one file then recompiles its neighbours; the names in the anonymous
# namespaces of a library's files must then differ.

# The standard headers most files include. Not <iostream>: its static initializer would join every file.
set(DRAVIK_PCH_STD
    <algorithm> <array> <atomic> <cerrno> <chrono> <condition_variable> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <fstream> <functional> <map> <memory> <mutex> <optional> <string> <string_view>
    <thread> <utility> <vector>)
# Qt's headers that several files include. Not Qt Test's: they read QT_TESTCASE_BUILDDIR, which differs
# per folder, and a precompiled header is refused where a macro it read differs.
set(DRAVIK_PCH_QTCORE
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QEvent> <QFile> <QFileInfo> <QList> <QMetaType>
    <QObject> <QPointer> <QProcess> <QRect> <QRegularExpression> <QSettings> <QSize> <QSocketNotifier>
    <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QTimer>)
set(DRAVIK_PCH_QTWIDGETS
    <QAccessible> <QAction> <QClipboard> <QContextMenuEvent> <QFont> <QFontMetrics> <QGuiApplication>
    <QImage> <QKeyEvent> <QKeySequence> <QMouseEvent> <QPaintEvent> <QPainter> <QScreen> <QWindow>
    <QAbstractButton> <QAccessibleWidget> <QApplication> <QCheckBox> <QDialog> <QDialogButtonBox>
    <QFileDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QPlainTextEdit> <QPushButton>
    <QScrollBar> <QStatusBar> <QStyle> <QTableView> <QVBoxLayout> <QWidget>)

# GCC 12 does not keep the #pragma GCC diagnostic of a precompiled header, so the warnings libstdc++
# silences in its char_traits.h come back as false alarms about std::string's copies inlined into our
# code (the same files without precompiled headers warn of nothing). Those three stay off where the
# headers are precompiled; the build without them, CI's plain build, checks them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(DRAVIK_PCH_LOST_PRAGMAS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
else()
    set(DRAVIK_PCH_LOST_PRAGMAS "")
endif()

# One small library per flag set holds the compiled headers; it links what its users link, so it is
# compiled with their flags: -fPIC and Qt's definitions come with Qt's targets.
function(dravik_add_pch_library name)
    set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled headers' own compile.\n")
    add_library(${name} STATIC ${source})
    target_link_libraries(${name} PRIVATE ${ARGN})
    target_compile_options(${name} PRIVATE ${DRAVIK_PCH_LOST_PRAGMAS})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# The headers a target's compile sees through its links: std, qtcore or qtwidgets. Links that reach only
# the linker ($<LINK_ONLY:...>, what a static library links privately) bring no headers.
function(dravik_pch_kind target out)
    get_target_property(todo ${target} LINK_LIBRARIES)
    set(kind std)
    set(seen "")
    while(todo)
        list(POP_FRONT todo item)
        if(item MATCHES "^(\\$<|::@)" OR item IN_LIST seen OR NOT TARGET ${item})
            continue()
        endif()
        list(APPEND seen ${item})
        if(item MATCHES "^Qt6::(Widgets|Gui)$")
            set(kind qtwidgets)
        elseif(item MATCHES "^Qt6::")
            if(kind STREQUAL "std")
                set(kind qtcore)
            endif()
        else()
            get_target_property(more ${item} INTERFACE_LINK_LIBRARIES)
            if(more)
                list(APPEND todo ${more})
            endif()
        endif()
    endwhile()
    set(${out} ${kind} PARENT_SCOPE)
endfunction()

function(dravik_targets_in dir out)
    get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
    get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        dravik_targets_in(${subdir} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(dravik_add_precompiled_headers)
    dravik_add_pch_library(dravik_pch_std)
    target_precompile_headers(dravik_pch_std PRIVATE ${DRAVIK_PCH_STD})
    dravik_add_pch_library(dravik_pch_qtcore Qt6::Core)
    target_precompile_headers(dravik_pch_qtcore PRIVATE ${DRAVIK_PCH_STD} ${DRAVIK_PCH_QTCORE})
    dravik_add_pch_library(dravik_pch_qtwidgets Qt6::Widgets)
    target_precompile_headers(dravik_pch_qtwidgets PRIVATE
        ${DRAVIK_PCH_STD} ${DRAVIK_PCH_QTCORE} ${DRAVIK_PCH_QTWIDGETS})
endfunction()

function(dravik_use_precompiled_headers target type)
    dravik_pch_kind(${target} kind)
    target_precompile_headers(${target} REUSE_FROM dravik_pch_${kind})
    target_compile_options(${target} PRIVATE ${DRAVIK_PCH_LOST_PRAGMAS})
    # The moc output of programs and tests is included by their sources, which leaves mocs_compilation.cpp
    # empty: loading the headers for it would cost more than the file.
    get_target_property(automoc ${target} AUTOMOC)
    if(type STREQUAL "EXECUTABLE" AND automoc)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
endfunction()

# Called once the folders have made their targets.
function(dravik_speed_up_build)
    if(DRAVIK_PCH)
        dravik_add_precompiled_headers()
    endif()
    dravik_targets_in(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target MATCHES "^dravik_pch_")
            continue()
        endif()
        # The libraries the tests preload are one file each, built without the sanitizers and as
        # position-independent code: no set of headers was compiled with their flags.
        if(DRAVIK_PCH AND NOT type MATCHES "^(SHARED|MODULE)_LIBRARY$")
            dravik_use_precompiled_headers(${target} ${type})
        endif()
        # Libraries only: a test or a program is one file or two.
        if(DRAVIK_UNITY AND type STREQUAL "STATIC_LIBRARY")
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
        endif()
    endforeach()
endfunction()
