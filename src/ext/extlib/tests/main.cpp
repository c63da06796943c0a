#include <QCoreApplication>
#include <gtest/gtest.h>

// The connections run without an event loop, as in the module, but Qt's network classes
// expect an application object to exist.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
