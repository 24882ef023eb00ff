#include "registry_accessor_contract.h"

#include <memory>

TEST_P(RegistryAccessorContract, MissingKeysAndValuesAreReportedWithoutRaising) {
  const std::string& key = GetParam().KeyPath;
  const std::unique_ptr<IRegistryAccessor> registry = GetParam().Accessors();
  EXPECT_FALSE(registry->KeyExists(key));
  EXPECT_FALSE(registry->OpenKey(key, false));
  EXPECT_FALSE(registry->ValueExists("ServerName"));
  EXPECT_THROW(registry->ReadString("ServerName"), ERegistryError);
  EXPECT_THROW(registry->WriteString("ServerName", "x"), ERegistryError);

  ASSERT_TRUE(registry->OpenKey(key, true));
  EXPECT_TRUE(registry->KeyExists(key));
  EXPECT_FALSE(registry->ValueExists("ServerName"));
  EXPECT_THROW(registry->ReadString("ServerName"), ERegistryError);
  EXPECT_TRUE(GetParam().Accessors()->KeyExists(key));
}

TEST_P(RegistryAccessorContract, TextsComeBackAsWrittenInAnotherAccessor) {
  const std::string& key = GetParam().KeyPath;
  const char* const texts[] = {
      "ntp.example.org",
      "",  // an emptied field stays empty
      "ntp, \"quoted\" = [x]; #not a comment",
      "zeit-\xC3\xA4\xE2\x82\xAC.example",
      " 10.0.0.1 ",
      "back\\slash/and%PATH%",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    {
      const std::unique_ptr<IRegistryAccessor> writer = GetParam().Accessors();
      ASSERT_TRUE(writer->OpenKey(key, true));
      writer->WriteString("ServerName", text);
      writer->WriteString("ReferenceServer", "unchanged");
      EXPECT_EQ(writer->ReadString("ServerName"), text);
    }
    const std::unique_ptr<IRegistryAccessor> reader = GetParam().Accessors();
    EXPECT_TRUE(reader->KeyExists(key));
    ASSERT_TRUE(reader->OpenKey(key, false));
    EXPECT_TRUE(reader->ValueExists("ServerName"));
    EXPECT_EQ(reader->ReadString("ServerName"), text);
    EXPECT_EQ(reader->ReadString("ReferenceServer"), "unchanged");
    EXPECT_FALSE(reader->ValueExists("Missing"));
  }
}
