/*
 * Writes square pictures into a scratch home folder and checks which folder the interface art
 * loader takes them from. A name present in both folders has a different size in each, so the
 * width of the loaded image tells where it came from. The fixture keeps the loaded images until
 * the test is over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/UObjectRegistry.h"
#include "render/BImage.h"
#include "support/ControlDialog.h"
#include "ui/IInterfaceArt.h"

namespace {

class InterfaceArt : public kvtest::ControlDialogTest
{
protected:
    void Picture(const std::string& relative, int size)
    {
        // Makes the parent folder too, so Art/Interface/800 is there just for a test that writes a
        // picture into it; the fallback test depends on its absence.
        std::filesystem::create_directories(std::filesystem::path(m_home.File(relative)).parent_path());
        m_home.Write(relative, kvtest::Targa(size, size, 32, true, [](int, int, int) { return 200; }));
    }

    // The pictures a test loaded leave the registry and go.
    void TearDown() override
    {
        // The registry entry goes before the delete, so the registry is not left pointing at freed
        // memory.
        for (BImage* image : m_loaded) {
            g_pObjectRegistry->RemoveObject(nullptr, image, BImageSignature);
            delete image;
        }
        kvtest::ControlDialogTest::TearDown();
    }

    BImage* Load(const char* name)
    {
        // A failed load gives null, which is not kept for TearDown.
        BImage* image = LoadInterfaceImage(name, INTERFACE, 0);
        if (image != nullptr)
            m_loaded.push_back(image);
        return image;
    }

    std::vector<BImage*> m_loaded;
};

// The null engine of these tests is 800 wide: its pictures come from the 800
// folder when that folder has them, else from the 1024 folder.
TEST_F(InterfaceArt, AnEightHundredDisplayLooksInTheEightHundredFolderFirst)
{
    Picture("Art/Interface/800/Both.tga", 16);
    Picture("Art/Interface/Both.tga", 32);
    Picture("Art/Interface/LargeOnly.tga", 32);

    EXPECT_EQ(GetInterfaceArtFolder().GetText(), m_home.File("Art/Interface/800/"));
    BImage* both = Load("Both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->m_nWidth, 16);
    BImage* large = Load("LargeOnly");
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->m_nWidth, 32);
    EXPECT_EQ(Load("Nowhere"), nullptr);
}

TEST_F(InterfaceArt, WithoutAnEightHundredFolderTheLargeFolderServes)
{
    Picture("Art/Interface/Only.tga", 32);
    EXPECT_EQ(GetInterfaceArtFolder().GetText(), m_home.File("Art/Interface/"));
    BImage* only = Load("Only");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->m_nWidth, 32);
}

} // namespace
