#include "site_catalogue.h"

#include "code_page.h"
#include "text_codec.h"

namespace qingli {

namespace {

// The seven categories, in index order.
const char* const kCategoryNames[] = {
    "SNS社区", "婚恋", "大型门户网站", "游戏", "女性网", "分类信息网", "商务信息网",
};

// Key, display name, category, home URL; one row per supported site. Every
// home URL is the plain-HTTP front page of the key's host, except the two
// sites that live on a subdomain of their key.
const SiteDefinition kSites[] = {
    // 0: social communities
    {"kaixin001.com", "开心网", 0, "http://www.kaixin001.com"},
    {"renren.com", "人人网", 0, "http://www.renren.com"},
    {"tianya.cn", "天涯社区", 0, "http://www.tianya.cn"},
    {"mop.com", "猫扑社区", 0, "http://www.mop.com"},
    {"xici.net", "西祠胡同", 0, "http://www.xici.net"},
    {"19lou.com", "19楼", 0, "http://www.19lou.com"},
    {"51.com", "51.com", 0, "http://www.51.com"},
    {"5460.net", "中国同学录", 0, "http://www.5460.net"},
    {"fensi.com", "粉丝网", 0, "http://www.fensi.com"},
    {"myspace.cn", "聚友网", 0, "http://www.myspace.cn"},
    {"tonglou.com", "同楼网", 0, "http://www.tonglou.com"},
    {"3ren.cn", "三人行", 0, "http://www.3ren.cn"},
    {"renhe.cn", "人和网", 0, "http://www.renhe.cn"},
    {"zhinei.com", "职内网", 0, "http://www.zhinei.com"},
    {"1ju.org", "亿聚网", 0, "http://www.1ju.org"},
    {"mengjing.com", "梦境网", 0, "http://www.mengjing.com"},
    {"wealink.com", "若邻网", 0, "http://www.wealink.com"},
    // 1: dating
    {"jiayuan.com", "世纪佳缘", 1, "http://www.jiayuan.com"},
    {"baihe.com", "百合网", 1, "http://www.baihe.com"},
    {"zhenai.com", "真爱网", 1, "http://www.zhenai.com"},
    {"ipart.cn", "爱情公寓", 1, "http://www.ipart.cn"},
    {"zhiji.com", "知己网", 1, "http://www.zhiji.com"},
    {"supei.com", "速配网", 1, "http://www.supei.com"},
    {"jiawo.com", "嫁我网", 1, "http://www.jiawo.com"},
    {"yiyuan.com", "易缘网", 1, "http://www.yiyuan.com"},
    {"525j.com.cn", "江南情缘", 1, "http://www.525j.com.cn"},
    {"juedui100.com", "绝对100", 1, "http://www.juedui100.com"},
    {"saike.com", "赛客网", 1, "http://www.saike.com"},
    {"love21cn.com", "爱在这儿", 1, "http://www.love21cn.com"},
    // 2: large portals
    {"sina.com.cn", "新浪网", 2, "http://www.sina.com.cn"},
    {"qq.com", "QQ网", 2, "http://www.qq.com"},
    {"ifeng.com", "凤凰网", 2, "http://www.ifeng.com"},
    {"sohu.com", "搜狐网", 2, "http://www.sohu.com"},
    {"huanqiu.com", "环球网", 2, "http://www.huanqiu.com"},
    {"163.com", "网易", 2, "http://www.163.com"},
    {"baidu.com", "百度网", 2, "http://www.baidu.com"},
    {"china.com", "中华网", 2, "http://www.china.com"},
    // 3: games
    {"pcgames.com.cn", "太平洋游戏网", 3, "http://www.pcgames.com.cn"},
    {"ali213.net", "游侠网", 3, "http://www.ali213.net"},
    {"wangyou.com", "网游服务网", 3, "http://www.wangyou.com"},
    {"gamersky.com", "游民星空", 3, "http://www.gamersky.com"},
    {"gamebase.com.tw", "游戏基地", 3, "http://www.gamebase.com.tw"},
    {"ourgame.com", "联众世界", 3, "http://www.ourgame.com"},
    {"duowan.com", "多玩游戏", 3, "http://www.duowan.com"},
    {"uuu9.com", "游久网", 3, "http://www.uuu9.com"},
    {"52pk.com", "52pk游戏网", 3, "http://www.52pk.com"},
    {"tgbus.com", "电玩巴士", 3, "http://www.tgbus.com"},
    // 4: women's sites
    {"rayli.com.cn", "瑞丽女性网", 4, "http://www.rayli.com.cn"},
    {"pclady.com.cn", "太平洋女性网", 4, "http://www.pclady.com.cn"},
    {"nvyou.com", "女友网", 4, "http://www.nvyou.com"},
    {"huahua.com", "花花女性网", 4, "http://www.huahua.com"},
    {"lady8844.com", "爱美网", 4, "http://www.lady8844.com"},
    {"guimi.com", "闺蜜网", 4, "http://www.guimi.com"},
    {"kongjie.com", "空姐网", 4, "http://www.kongjie.com"},
    {"zhuangdian.com", "装点网", 4, "http://www.zhuangdian.com"},
    {"self.com.cn", "悦己网", 4, "http://www.self.com.cn"},
    {"lefeng.com", "乐蜂网", 4, "http://www.lefeng.com"},
    {"boohee.com", "薄荷女人网", 4, "http://lady.boohee.com"},
    {"aili.com", "爱丽女性网", 4, "http://www.aili.com"},
    // 5: classified information
    {"fenlei.com", "中国分类信息", 5, "http://www.fenlei.com"},
    {"kuaidiba.com", "快点吧", 5, "http://www.kuaidiba.com"},
    {"58.com", "58同城", 5, "http://www.58.com"},
    {"edeng.cn", "易登网", 5, "http://www.edeng.cn"},
    {"qu114.com", "去114", 5, "http://www.qu114.com"},
    {"ganji.com", "赶集网", 5, "http://www.ganji.com"},
    {"liebiao.com", "列表网", 5, "http://www.liebiao.com"},
    {"baixing.com", "百姓网", 5, "http://www.baixing.com"},
    {"51tongcheng.com", "51同城网", 5, "http://www.51tongcheng.com"},
    {"jinti.com", "今题网", 5, "http://www.jinti.com"},
    {"net114.com", "网络114", 5, "http://www.net114.com"},
    // 6: business information
    {"alibaba.com", "阿里巴巴", 6, "http://www.alibaba.com"},
    {"baina.com", "百纳网", 6, "http://www.baina.com"},
    {"eloong.com", "易龙网", 6, "http://b2b.eloong.com"},
    {"99inf.com", "久久信息网", 6, "http://www.99inf.com"},
    {"hc360.com", "慧聪网", 6, "http://www.hc360.com"},
    {"ebdoor.com", "一比多", 6, "http://www.ebdoor.com"},
    {"b2b.cn", "铭万网", 6, "http://www.b2b.cn"},
};

// First record from row 0 whose field equals value byte for byte, or null.
template <typename Records, typename Field>
auto FindRecord(Records& records, std::string_view value, Field field) -> decltype(records.data()) {
    for (auto& record : records) {
        if (record.*field == value) return &record;
    }
    return nullptr;
}

template <typename Field>
std::string FieldOf(const SiteRecord* record, Field field) {
    return record ? record->*field : std::string();
}

}  // namespace

const std::vector<SiteDefinition>& SiteDefinitions() {
    static const std::vector<SiteDefinition> definitions(std::begin(kSites), std::end(kSites));
    return definitions;
}

const std::vector<std::string>& SiteCategoryNamesUtf8() {
    static const std::vector<std::string> names(std::begin(kCategoryNames), std::end(kCategoryNames));
    return names;
}

void SiteCatalogue::BuildCatalogue() {
    m_categories.clear();
    for (const std::string& name : SiteCategoryNamesUtf8()) m_categories.push_back(Utf8ToLocal(name));

    m_records.clear();
    m_records.reserve(SiteDefinitions().size());
    for (const SiteDefinition& site : SiteDefinitions()) {
        SiteRecord record;
        record.key = site.key;
        record.displayName = Utf8ToLocal(site.displayNameUtf8);
        record.categoryIndex = std::to_string(site.category);
        record.homeUrl = site.homeUrl;
        m_records.push_back(std::move(record));
    }
}

std::string SiteCatalogue::RowOfKey(std::string_view key) const {
    const SiteRecord* record = FindRecord(m_records, key, &SiteRecord::key);
    return record ? std::to_string(record - m_records.data()) : std::string();
}

std::string SiteCatalogue::DisplayNameOfKey(std::string_view key) const {
    return FieldOf(FindRecord(m_records, key, &SiteRecord::key), &SiteRecord::displayName);
}

std::string SiteCatalogue::KeyOfDisplayName(std::string_view displayName) const {
    return FieldOf(FindRecord(m_records, displayName, &SiteRecord::displayName), &SiteRecord::key);
}

std::string SiteCatalogue::TabSlotOfKey(std::string_view key) const {
    return FieldOf(FindRecord(m_records, key, &SiteRecord::key), &SiteRecord::tabSlot);
}

std::string SiteCatalogue::TabPositionOfKey(std::string_view key) const {
    return FieldOf(FindRecord(m_records, key, &SiteRecord::key), &SiteRecord::tabPosition);
}

std::string SiteCatalogue::OpenedFlagOfKey(std::string_view key) const {
    return FieldOf(FindRecord(m_records, key, &SiteRecord::key), &SiteRecord::openedFlag);
}

std::string SiteCatalogue::HomeUrlOfKey(std::string_view key) const {
    return FieldOf(FindRecord(m_records, key, &SiteRecord::key), &SiteRecord::homeUrl);
}

void SiteCatalogue::SetTabSlot(std::string_view value, std::string_view key) {
    if (SiteRecord* record = FindRecord(m_records, key, &SiteRecord::key)) record->tabSlot = value;
}

void SiteCatalogue::SetTabPosition(std::string_view value, std::string_view key) {
    if (SiteRecord* record = FindRecord(m_records, key, &SiteRecord::key)) record->tabPosition = value;
}

void SiteCatalogue::SetOpenedFlag(std::string_view value, std::string_view key) {
    if (SiteRecord* record = FindRecord(m_records, key, &SiteRecord::key)) record->openedFlag = value;
}

std::string SiteCatalogue::TabSlotAtPosition(std::string_view position) const {
    return FieldOf(FindRecord(m_records, position, &SiteRecord::tabPosition), &SiteRecord::tabSlot);
}

std::string SiteCatalogue::KeyAtPosition(std::string_view position) const {
    return FieldOf(FindRecord(m_records, position, &SiteRecord::tabPosition), &SiteRecord::key);
}

std::string SiteCatalogue::DisplayNameOfSlot(std::string_view slot) const {
    return FieldOf(FindRecord(m_records, slot, &SiteRecord::tabSlot), &SiteRecord::displayName);
}

std::vector<std::string> SiteCatalogue::DisplayNamesOfCategory(int category) const {
    const std::string index = std::to_string(category);
    std::vector<std::string> names;
    for (const SiteRecord& record : m_records) {
        if (record.categoryIndex == index) names.push_back(record.displayName);
    }
    return names;
}

std::string ReadSiteSelection(const SiteCatalogue& catalogue, std::string_view settingPayload) {
    std::string selection = ExtractTag(settingPayload, "setting_sitting1");
    if (!selection.empty()) return selection;
    const auto& records = catalogue.records();
    for (std::size_t row = 0; row < 3 && row < records.size(); ++row) {
        if (row > 0) selection += '|';
        selection += records[row].key;
    }
    return selection;
}

}  // namespace qingli
