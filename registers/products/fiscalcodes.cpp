// The fixed fiscal code lists. Texts are those of the public fiscal tables
// (SPED gênero and item-class tables, the services list of Complementary Law
// 116/2003, the DNF products); rows are cut to the width their lists show.
#include "registers/products/fiscalcodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/text.h"

namespace products {

namespace {

// Cut at `n` characters (the texts are UTF-8).
std::string cut(const std::string& s, std::size_t n) { return std::string(rt::charPrefix(s, n)); }

// Takes spaces off both ends, so that a padded stored code still meets the table: " 04 " becomes
// "04". Only the space character counts; a tab or line break stays and makes the code unknown. A
// text of spaces alone becomes empty, which generoRow finds as the blank first row and categoryOf
// turns into 0. The loops only move the ends of the view, so nothing is copied until the end.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // The copy owns its characters, so it stays valid after the caller's text is gone. It also
    // ends in a null character, which serviceRow needs for strtod and a view does not promise.
    return std::string(s);
}

// The shape shared by the gênero, service and item-class tables. Codes are kept as text because
// their leading zeros and dots are shown on screen; the service and class lists work out the
// numeric code when they are built. Both pointers lead to literals that last as long as the
// program, and the list builders read them without a null test, so every entry needs both.
struct Titled {
    // The form depends on the table: two digits for a gênero ("04"), item and two-digit sub-item
    // for a service ("14.05"), four digits for an item class ("0305").
    const char* code;
    // Held at full length. The list builders put the code in front and only then cut, so the limit
    // applies to the whole row and not to the title.
    const char* title;
};

// The codes run from "00" to "99" without a gap, the reserved chapters 77 and 98 included. With
// the blank row put in front by generoList, code n stands at row n + 1: "00" at 1 and "99" at 100.
// The lookup compares the texts all the same, so it does not depend on that. Keep both digits in a
// new entry, as generoOfNcm returns two-digit codes that must be found here.
const Titled Generos[] = {
    {"00", "Serviço"},
    {"01", "Animais vivos"},
    {"02", "Carnes e miudezas, comestíveis"},
    {"03", "Peixes e crustáceos, moluscos e os outros invertebrados aquáticos"},
    {"04", "Leite e laticínios; ovos de aves; mel natural; produtos comestíveis de origem animal, não especificados nem compreendidos em outros Capítulos da TIPI"},
    {"05", "Outros produtos de origem animal, não especificados nem compreendidos em outros Capítulos da TIPI"},
    {"06", "Plantas vivas e produtos de floricultura"},
    {"07", "Produtos hortícolas, plantas, raízes e tubérculos, comestíveis"},
    {"08", "Frutas; cascas de cítricos e de melões"},
    {"09", "Café, chá, mate e especiarias"},
    {"10", "Cereais"},
    {"11", "Produtos da indústria de moagem; malte; amidos e féculas; inulina; glúten de trigo"},
    {"12", "Sementes e frutos oleaginosos; grãos, sementes e frutos diversos; plantas industriais ou medicinais; palha e forragem"},
    {"13", "Gomas, resinas e outros sucos e extratos vegetais"},
    {"14", "Matérias para entrançar e outros produtos de origem vegetal, não especificadas nem compreendidas em outros Capítulos da NCM"},
    {"15", "Gorduras e óleos animais ou vegetais; produtos da sua dissociação; gorduras alimentares elaboradas; ceras de origem animal ou vegetal"},
    {"16", "Preparações de carne, de peixes ou de crustáceos, de moluscos ou de outros invertebrados aquáticos"},
    {"17", "Açúcares e produtos de confeitaria"},
    {"18", "Cacau e suas preparações"},
    {"19", "Preparações à base de cereais, farinhas, amidos, féculas ou de leite; produtos de pastelaria"},
    {"20", "Preparações de produtos hortícolas, de frutas ou de outras partes de plantas"},
    {"21", "Preparações alimentícias diversas"},
    {"22", "Bebidas, líquidos alcoólicos e vinagres"},
    {"23", "Resíduos e desperdícios das indústrias alimentares; alimentos preparados para animais"},
    {"24", "Fumo (tabaco) e seus sucedâneos, manufaturados"},
    {"25", "Sal; enxofre; terras e pedras; gesso, cal e cimento"},
    {"26", "Minérios, escórias e cinzas"},
    {"27", "Combustíveis minerais, óleos minerais e produtos de sua destilação; matérias betuminosas; ceras minerais"},
    {"28", "Produtos químicos inorgânicos; compostos inorgânicos ou orgânicos de metais preciosos, de elementos radioativos, de metais das terras raras ou de isótopos"},
    {"29", "Produtos químicos orgânicos"},
    {"30", "Produtos farmacêuticos"},
    {"31", "Adubos ou fertilizantes"},
    {"32", "Extratos tanantes e tintoriais; taninos e seus derivados; pigmentos e outras matérias corantes, tintas e vernizes, mástiques; tintas de escrever"},
    {"33", "Óleos essenciais e resinóides; produtos de perfumaria ou de toucador preparados e preparações cosméticas"},
    {"34", "Sabões, agentes orgânicos de superfície, preparações para lavagem, preparações lubrificantes, ceras artificiais, ceras preparadas, produtos de conservação e limpeza, velas e artigos semelhantes, massas ou pastas para modelar, \"ceras para dentistas\" e composições para dentistas à base de gesso"},
    {"35", "Matérias albuminóides; produtos à base de amidos ou de féculas modificados; colas; enzimas"},
    {"36", "Pólvoras e explosivos; artigos de pirotecnia; fósforos; ligas pirofóricas; matérias inflamáveis"},
    {"37", "Produtos para fotografia e cinematografia"},
    {"38", "Produtos diversos das indústrias químicas"},
    {"39", "Plásticos e suas obras"},
    {"40", "Borracha e suas obras"},
    {"41", "Peles, exceto a peleteria (peles com pêlo*), e couros"},
    {"42", "Obras de couro; artigos de correeiro ou de seleiro; artigos de viagem, bolsas e artefatos semelhantes; obras de tripa"},
    {"43", "Peleteria (peles com pêlo*) e suas obras; peleteria (peles com pêlo*) artificial"},
    {"44", "Madeira, carvão vegetal e obras de madeira"},
    {"45", "Cortiça e suas obras"},
    {"46", "Obras de espartaria ou de cestaria"},
    {"47", "Pastas de madeira ou de outras matérias fibrosas celulósicas; papel ou cartão de reciclar (desperdícios e aparas)"},
    {"48", "Papel e cartão; obras de pasta de celulose, de papel ou de cartão"},
    {"49", "Livros, jornais, gravuras e outros produtos das indústrias gráficas; textos manuscritos ou datilografados, planos e plantas"},
    {"50", "Seda"},
    {"51", "Lã e pêlos finos ou grosseiros; fios e tecidos de crina"},
    {"52", "Algodão"},
    {"53", "Outras fibras têxteis vegetais; fios de papel e tecido de fios de papel"},
    {"54", "Filamentos sintéticos ou artificiais"},
    {"55", "Fibras sintéticas ou artificiais, descontínuas"},
    {"56", "Pastas (\"ouates\"), feltros e falsos tecidos; fios especiais; cordéis, cordas e cabos; artigos de cordoaria"},
    {"57", "Tapetes e outros revestimentos para pavimentos, de matérias têxteis"},
    {"58", "Tecidos especiais; tecidos tufados; rendas; tapeçarias; passamanarias; bordados"},
    {"59", "Tecidos impregnados, revestidos, recobertos ou estratificados; artigos para usos técnicos de matérias têxteis"},
    {"60", "Tecidos de malha"},
    {"61", "Vestuário e seus acessórios, de malha"},
    {"62", "Vestuário e seus acessórios, exceto de malha"},
    {"63", "Outros artefatos têxteis confeccionados; sortidos; artefatos de matérias têxteis, calçados, chapéus e artefatos de uso semelhante, usados; trapos"},
    {"64", "Calçados, polainas e artefatos semelhantes, e suas partes"},
    {"65", "Chapéus e artefatos de uso semelhante, e suas partes"},
    {"66", "Guarda-chuvas, sombrinhas, guarda-sóis, bengalas, bengalas-assentos, chicotes, e suas partes"},
    {"67", "Penas e penugem preparadas, e suas obras; flores artificiais; obras de cabelo"},
    {"68", "Obras de pedra, gesso, cimento, amianto, mica ou de matérias semelhantes"},
    {"69", "Produtos cerâmicos"},
    {"70", "Vidro e suas obras"},
    {"71", "Pérolas naturais ou cultivadas, pedras preciosas ou semipreciosas e semelhantes, metais preciosos, metais folheados ou chapeados de metais preciosos, e suas obras; bijuterias; moedas"},
    {"72", "Ferro fundido, ferro e aço"},
    {"73", "Obras de ferro fundido, ferro ou aço"},
    {"74", "Cobre e suas obras"},
    {"75", "Níquel e suas obras"},
    {"76", "Alumínio e suas obras"},
    {"77", "(Reservado para uma eventual utilização futura no SH)"},
    {"78", "Chumbo e suas obras"},
    {"79", "Zinco e suas obras"},
    {"80", "Estanho e suas obras"},
    {"81", "Outros metais comuns; ceramais (\"cermets\"); obras dessas matérias"},
    {"82", "Ferramentas, artefatos de cutelaria e talheres, e suas partes, de metais comuns"},
    {"83", "Obras diversas de metais comuns"},
    {"84", "Reatores nucleares, caldeiras, máquinas, aparelhos e instrumentos mecânicos, e suas partes"},
    {"85", "Máquinas, aparelhos e materiais elétricos, e suas partes; aparelhos de gravação ou de reprodução de som, aparelhos de gravação ou de reprodução de imagens e de som em televisão, e suas partes e acessórios"},
    {"86", "Veículos e material para vias férreas ou semelhantes, e suas partes; aparelhos mecânicos (incluídos os eletromecânicos) de sinalização para vias de comunicação"},
    {"87", "Veículos automóveis, tratores, ciclos e outros veículos terrestres, suas partes e acessórios"},
    {"88", "Aeronaves e aparelhos espaciais, e suas partes"},
    {"89", "Embarcações e estruturas flutuantes"},
    {"90", "Instrumentos e aparelhos de óptica, fotografia ou cinematografia, medida, controle ou de precisão; instrumentos e aparelhos médico-cirúrgicos; suas partes e acessórios"},
    {"91", "Aparelhos de relojoaria e suas partes"},
    {"92", "Instrumentos musicais, suas partes e acessórios"},
    {"93", "Armas e munições; suas partes e acessórios"},
    {"94", "Móveis, mobiliário médico-cirúrgico; colchões; iluminação e construção pré-fabricadas"},
    {"95", "Brinquedos, jogos, artigos para divertimento ou para esporte; suas partes e acessórios"},
    {"96", "Obras diversas"},
    {"97", "Objetos de arte, de coleção e antiguidades"},
    {"98", "(Reservado para usos especiais pelas Partes Contratantes)"},
    {"99", "Operações especiais (utilizado exclusivamente pelo Brasil para classificar operações especiais na exportação)"},
};

// Sub-items "item.sub"; the vetoed ones keep their place.
const Titled Services[] = {
    {"1.01", "Análise e desenvolvimento de sistemas"},
    {"1.02", "Programação"},
    {"1.03", "Processamento de dados e congêneres"},
    {"1.04", "Elaboração de programas de computadores, inclusive de jogos eletrônicos"},
    {"1.05", "Licenciamento ou cessão de direito de uso de programas de computação"},
    {"1.06", "Assessoria e consultoria em informática"},
    {"1.07", "Suporte técnico em informática, inclusive instalação, configuração e manutenção de programas de computação e bancos de dados"},
    {"1.08", "Planejamento, confecção, manutenção e atualização de páginas eletrônicas"},
    {"2.01", "Serviços de pesquisas e desenvolvimento de qualquer natureza."},
    {"3.01", "(VETADO)"},
    {"3.02", "Cessão de direito de uso de marcas e de sinais de propaganda."},
    {"3.03", "Exploração de salões de festas, centro de convenções, escritórios virtuais, stands, quadras esportivas, estádios, ginásios, auditórios, casas de espetáculos, parques de diversões, canchas e congêneres, para realização de eventos ou negócios de qualquer natureza."},
    {"3.04", "Locação, sublocação, arrendamento, direito de passagem ou permissão de uso, compartilhado ou não, de ferrovia, rodovia, postes, cabos, dutos e condutos de qualquer natureza."},
    {"3.05", "Cessão de andaimes, palcos, coberturas e outras estruturas de uso temporário."},
    {"4.01", "Medicina e biomedicina."},
    {"4.02", "Análises clínicas, patologia, eletricidade médica, radioterapia, quimioterapia, ultra-sonografia, ressonância magnética, radiologia, tomografia e congêneres."},
    {"4.03", "Hospitais, clínicas, laboratórios, sanatórios, manicômios, casas de saúde, prontos-socorros, ambulatórios e congêneres."},
    {"4.04", "Instrumentação cirúrgica."},
    {"4.05", "Acupuntura."},
    {"4.06", "Enfermagem, inclusive serviços auxiliares."},
    {"4.07", "Serviços farmacêuticos."},
    {"4.08", "Terapia ocupacional, fisioterapia e fonoaudiologia."},
    {"4.09", "Terapias de qualquer espécie destinadas ao tratamento físico, orgânico e mental."},
    {"4.10", "Nutrição."},
    {"4.11", "Obstetrícia."},
    {"4.12", "Odontologia."},
    {"4.13", "Ortóptica."},
    {"4.14", "Próteses sob encomenda."},
    {"4.15", "Psicanálise."},
    {"4.16", "Psicologia."},
    {"4.17", "Casas de repouso e de recuperação, creches, asilos e congêneres."},
    {"4.18", "Inseminação artificial, fertilização in vitro e congêneres."},
    {"4.19", "Bancos de sangue, leite, pele, olhos, óvulos, sêmen e congêneres."},
    {"4.20", "Coleta de sangue, leite, tecidos, sêmen, órgãos e materiais biológicos de qualquer espécie."},
    {"4.21", "Unidade de atendimento, assistência ou tratamento móvel e congêneres."},
    {"4.22", "Planos de medicina de grupo ou individual e convênios para prestação de assistência médica, hospitalar, odontológica e congêneres."},
    {"4.23", "Outros planos de saúde que se cumpram através de serviços de terceiros contratados, credenciados, cooperados ou apenas pagos pelo operador do plano mediante indicação do beneficiário."},
    {"5.01", "Medicina veterinária e zootecnia."},
    {"5.02", "Hospitais, clínicas, ambulatórios, prontos-socorros e congêneres, na área veterinária."},
    {"5.03", "Laboratórios de análise na área veterinária."},
    {"5.04", "Inseminação artificial, fertilização in vitro e congêneres."},
    {"5.05", "Bancos de sangue e de órgãos e congêneres."},
    {"5.06", "Coleta de sangue, leite, tecidos, sêmen, órgãos e materiais biológicos de qualquer espécie."},
    {"5.07", "Unidade de atendimento, assistência ou tratamento móvel e congêneres."},
    {"5.08", "Guarda, tratamento, amestramento, embelezamento, alojamento e congêneres."},
    {"5.09", "Planos de atendimento e assistência médico-veterinária."},
    {"6.01", "Barbearia, cabeleireiros, manicuros, pedicuros e congêneres."},
    {"6.02", "Esteticistas, tratamento de pele, depilação e congêneres."},
    {"6.03", "Banhos, duchas, sauna, massagens e congêneres."},
    {"6.04", "Ginástica, dança, esportes, natação, artes marciais e demais atividades físicas."},
    {"6.05", "Centros de emagrecimento, spa e congêneres."},
    {"7.01", "Engenharia, agronomia, agrimensura, arquitetura, geologia, urbanismo, paisagismo e congêneres."},
    {"7.02", "Execução, por administração, empreitada ou subempreitada, de obras de construção civil, hidráulica ou elétrica e de outras obras semelhantes, inclusive sondagem, perfuração de poços, escavação, drenagem e irrigação, terraplanagem, pavimentação, concretagem e a instalação e montagem de produtos, peças e equipamentos (exceto o fornecimento de mercadorias produzidas pelo prestador de serviços fora do local da prestação dos serviços, que fica sujeito ao ICMS)."},
    {"7.03", "Elaboração de planos diretores, estudos de viabilidade, estudos organizacionais e outros, relacionados com obras e serviços de engenharia; elaboração de anteprojetos, projetos básicos e projetos executivos para trabalhos de engenharia."},
    {"7.04", "Demolição."},
    {"7.05", "Reparação, conservação e reforma de edifícios, estradas, pontes, portos e congêneres (exceto o fornecimento de mercadorias produzidas pelo prestador dos serviços, fora do local da prestação dos serviços, que fica sujeito ao ICMS)."},
    {"7.06", "Colocação e instalação de tapetes, carpetes, assoalhos, cortinas, revestimentos de parede, vidros, divisórias, placas de gesso e congêneres, com material fornecido pelo tomador do serviço."},
    {"7.07", "Recuperação, raspagem, polimento e lustração de pisos e congêneres."},
    {"7.08", "Calafetação."},
    {"7.09", "Varrição, coleta, remoção, incineração, tratamento, reciclagem, separação e destinação final de lixo, rejeitos e outros resíduos quaisquer."},
    {"7.10", "Limpeza, manutenção e conservação de vias e logradouros públicos, imóveis, chaminés, piscinas, parques, jardins e congêneres."},
    {"7.11", "Decoração e jardinagem, inclusive corte e poda de árvores."},
    {"7.12", "Controle e tratamento de efluentes de qualquer natureza e de agentes físicos, químicos e biológicos."},
    {"7.13", "Dedetização, desinfecção, desinsetização, imunização, higienização, desratização, pulverização e congêneres."},
    {"7.14", "(VETADO)"},
    {"7.15", "(VETADO)"},
    {"7.16", "Florestamento, reflorestamento, semeadura, adubação e congêneres."},
    {"7.17", "Escoramento, contenção de encostas e serviços congêneres."},
    {"7.18", "Limpeza e dragagem de rios, portos, canais, baías, lagos, lagoas, represas, açudes e congêneres."},
    {"7.19", "Acompanhamento e fiscalização da execução de obras de engenharia, arquitetura e urbanismo."},
    {"7.20", "Aerofotogrametria (inclusive interpretação), cartografia, mapeamento, levantamentos topográficos, batimétricos, geográficos, geodésicos, geológicos, geofísicos e congêneres."},
    {"7.21", "Pesquisa, perfuração, cimentação, mergulho, perfilagem, concretação, testemunhagem, pescaria, estimulação e outros serviços relacionados com a exploração e explotação de petróleo, gás natural e de outros recursos minerais."},
    {"7.22", "Nucleação e bombardeamento de nuvens e congêneres."},
    {"8.01", "Ensino regular pré-escolar, fundamental, médio e superior."},
    {"8.02", "Instrução, treinamento, orientação pedagógica e educacional, avaliação de conhecimentos de qualquer natureza."},
    {"9.01", "Hospedagem de qualquer natureza em hotéis, apart-service condominiais, flat, apart-hotéis, hotéis residência, residence-service, suite service, hotelaria marítima, motéis, pensões e congêneres; ocupação por temporada com fornecimento de serviço (o valor da alimentação e gorjeta, quando incluído no preço da diária, fica sujeito ao Imposto Sobre Serviços)."},
    {"9.02", "Agenciamento, organização, promoção, intermediação e execução de programas de turismo, passeios, viagens, excursões, hospedagens e congêneres."},
    {"9.03", "Guias de turismo."},
    {"10.01", "Agenciamento, corretagem ou intermediação de câmbio, de seguros, de cartões de crédito, de planos de saúde e de planos de previdência privada."},
    {"10.02", "Agenciamento, corretagem ou intermediação de títulos em geral, valores mobiliários e contratos quaisquer."},
    {"10.03", "Agenciamento, corretagem ou intermediação de direitos de propriedade industrial, artística ou literária."},
    {"10.04", "Agenciamento, corretagem ou intermediação de contratos de arrendamento mercantil (leasing), de franquia (franchising) e de faturização (factoring)."},
    {"10.05", "Agenciamento, corretagem ou intermediação de bens móveis ou imóveis, não abrangidos em outros itens ou subitens, inclusive aqueles realizados no âmbito de Bolsas de Mercadorias e Futuros, por quaisquer meios."},
    {"10.06", "Agenciamento marítimo."},
    {"10.07", "Agenciamento de notícias."},
    {"10.08", "Agenciamento de publicidade e propaganda, inclusive o agenciamento de veiculação por quaisquer meios."},
    {"10.09", "Representação de qualquer natureza, inclusive comercial."},
    {"10.10", "Distribuição de bens de terceiros."},
    {"11.01", "Guarda e estacionamento de veículos terrestres automotores, de aeronaves e de embarcações."},
    {"11.02", "Vigilância, segurança ou monitoramento de bens e pessoas."},
    {"11.03", "Escolta, inclusive de veículos e cargas."},
    {"11.04", "Armazenamento, depósito, carga, descarga, arrumação e guarda de bens de qualquer espécie."},
    {"12.01", "Espetáculos teatrais."},
    {"12.02", "Exibições cinematográficas."},
    {"12.03", "Espetáculos circenses."},
    {"12.04", "Programas de auditório."},
    {"12.05", "Parques de diversões, centros de lazer e congêneres."},
    {"12.06", "Boates, taxi-dancing e congêneres."},
    {"12.07", "Shows, ballet, danças, desfiles, bailes, óperas, concertos, recitais, festivais e congêneres."},
    {"12.08", "Feiras, exposições, congressos e congêneres."},
    {"12.09", "Bilhares, boliches e diversões eletrônicas ou não."},
    {"12.10", "Corridas e competições de animais."},
    {"12.11", "Competições esportivas ou de destreza física ou intelectual, com ou sem a participação do espectador."},
    {"12.12", "Execução de música."},
    {"12.13", "Produção, mediante ou sem encomenda prévia, de eventos, espetáculos, entrevistas, shows, ballet, danças, desfiles, bailes, teatros, óperas, concertos, recitais, festivais e congêneres."},
    {"12.14", "Fornecimento de música para ambientes fechados ou não, mediante transmissão por qualquer processo."},
    {"12.15", "Desfiles de blocos carnavalescos ou folclóricos, trios elétricos e congêneres."},
    {"12.16", "Exibição de filmes, entrevistas, musicais, espetáculos, shows, concertos, desfiles, óperas, competições esportivas, de destreza intelectual ou congêneres."},
    {"12.17", "Recreação e animação, inclusive em festas e eventos de qualquer natureza."},
    {"13.01", "(VETADO)"},
    {"13.02", "Fonografia ou gravação de sons, inclusive trucagem, dublagem, mixagem e congêneres."},
    {"13.03", "Fotografia e cinematografia, inclusive revelação, ampliação, cópia, reprodução, trucagem e congêneres."},
    {"13.04", "Reprografia, microfilmagem e digitalização."},
    {"13.05", "Composição gráfica, fotocomposição, clicheria, zincografia, litografia, fotolitografia."},
    {"14.01", "Lubrificação, limpeza, lustração, revisão, carga e recarga, conserto, restauração, blindagem, manutenção e conservação de máquinas, veículos, aparelhos, equipamentos, motores, elevadores ou de qualquer objeto (exceto peças e partes empregadas, que ficam sujeitas ao ICMS)."},
    {"14.02", "Assistência técnica."},
    {"14.03", "Recondicionamento de motores (exceto peças e partes empregadas, que ficam sujeitas ao ICMS)."},
    {"14.04", "Recauchutagem ou regeneração de pneus."},
    {"14.05", "Restauração, recondicionamento, acondicionamento, pintura, beneficiamento, lavagem, secagem, tingimento, galvanoplastia, anodização, corte, recorte, polimento, plastificação e congêneres, de objetos quaisquer."},
    {"14.06", "Instalação e montagem de aparelhos, máquinas e equipamentos, inclusive montagem industrial, prestados ao usuário final, exclusivamente com material por ele fornecido."},
    {"14.07", "Colocação de molduras e congêneres."},
    {"14.08", "Encadernação, gravação e douração de livros, revistas e congêneres."},
    {"14.09", "Alfaiataria e costura, quando o material for fornecido pelo usuário final, exceto aviamento."},
    {"14.10", "Tinturaria e lavanderia."},
    {"14.11", "Tapeçaria e reforma de estofamentos em geral."},
    {"14.12", "Funilaria e lanternagem."},
    {"14.13", "Carpintaria e serralheria."},
    {"15.01", "Administração de fundos quaisquer, de consórcio, de cartão de crédito ou débito e congêneres, de carteira de clientes, de cheques pré-datados e congêneres."},
    {"15.02", "Abertura de contas em geral, inclusive conta-corrente, conta de investimentos e aplicação e caderneta de poupança, no País e no exterior, bem como a manutenção das referidas contas ativas e inativas."},
    {"15.03", "Locação e manutenção de cofres particulares, de terminais eletrônicos, de terminais de atendimento e de bens e equipamentos em geral."},
    {"15.04", "Fornecimento ou emissão de atestados em geral, inclusive atestado de idoneidade, atestado de capacidade financeira e congêneres."},
    {"15.05", "Cadastro, elaboração de ficha cadastral, renovação cadastral e congêneres, inclusão ou exclusão no Cadastro de Emitentes de Cheques sem Fundos – CCF ou em quaisquer outros bancos cadastrais."},
    {"15.06", "Emissão, reemissão e fornecimento de avisos, comprovantes e documentos em geral; abono de firmas; coleta e entrega de documentos, bens e valores; comunicação com outra agência ou com a administração central; licenciamento eletrônico de veículos; transferência de veículos; agenciamento fiduciário ou depositário; devolução de bens em custódia."},
    {"15.07", "Acesso, movimentação, atendimento e consulta a contas em geral, por qualquer meio ou processo, inclusive por telefone, fac-símile, internet e telex, acesso a terminais de atendimento, inclusive vinte e quatro horas; acesso a outro banco e a rede compartilhada; fornecimento de saldo, extrato e demais informações relativas a contas em geral, por qualquer meio ou processo."},
    {"15.08", "Emissão, reemissão, alteração, cessão, substituição, cancelamento e registro de contrato de crédito; estudo, análise e avaliação de operações de crédito; emissão, concessão, alteração ou contratação de aval, fiança, anuência e congêneres; serviços relativos a abertura de crédito, para quaisquer fins."},
    {"15.09", "Arrendamento mercantil (leasing) de quaisquer bens, inclusive cessão de direitos e obrigações, substituição de garantia, alteração, cancelamento e registro de contrato, e demais serviços relacionados ao arrendamento mercantil (leasing)."},
    {"15.10", "Serviços relacionados a cobranças, recebimentos ou pagamentos em geral, de títulos quaisquer, de contas ou carnês, de câmbio, de tributos e por conta de terceiros, inclusive os efetuados por meio eletrônico, automático ou por máquinas de atendimento; fornecimento de posição de cobrança, recebimento ou pagamento; emissão de carnês, fichas de compensação, impressos e documentos em geral."},
    {"15.11", "Devolução de títulos, protesto de títulos, sustação de protesto, manutenção de títulos, reapresentação de títulos, e demais serviços a eles relacionados."},
    {"15.12", "Custódia em geral, inclusive de títulos e valores mobiliários."},
    {"15.13", "Serviços relacionados a operações de câmbio em geral, edição, alteração, prorrogação, cancelamento e baixa de contrato de câmbio; emissão de registro de exportação ou de crédito; cobrança ou depósito no exterior; emissão, fornecimento e cancelamento de cheques de viagem; fornecimento, transferência, cancelamento e demais serviços relativos a carta de crédito de importação, exportação e garantias recebidas; envio e recebimento de mensagens em geral relacionadas a operações de câmbio."},
    {"15.14", "Fornecimento, emissão, reemissão, renovação e manutenção de cartão magnético, cartão de crédito, cartão de débito, cartão salário e congêneres."},
    {"15.15", "Compensação de cheques e títulos quaisquer; serviços relacionados a depósito, inclusive depósito identificado, a saque de contas quaisquer, por qualquer meio ou processo, inclusive em terminais eletrônicos e de atendimento."},
    {"15.16", "Emissão, reemissão, liquidação, alteração, cancelamento e baixa de ordens de pagamento, ordens de crédito e similares, por qualquer meio ou processo; serviços relacionados à transferência de valores, dados, fundos, pagamentos e similares, inclusive entre contas em geral."},
    {"15.17", "Emissão, fornecimento, devolução, sustação, cancelamento e oposição de cheques quaisquer, avulso ou por talão."},
    {"15.18", "Serviços relacionados a crédito imobiliário, avaliação e vistoria de imóvel ou obra, análise técnica e jurídica, emissão, reemissão, alteração, transferência e renegociação de contrato, emissão e reemissão do termo de quitação e demais serviços relacionados a crédito imobiliário."},
    {"16.01", "Serviços de transporte de natureza municipal."},
    {"17.01", "Assessoria ou consultoria de qualquer natureza, não contida em outros itens desta lista; análise, exame, pesquisa, coleta, compilação e fornecimento de dados e informações de qualquer natureza, inclusive cadastro e similares."},
    {"17.02", "Datilografia, digitação, estenografia, expediente, secretaria em geral, resposta audível, redação, edição, interpretação, revisão, tradução, apoio e infra-estrutura administrativa e congêneres."},
    {"17.03", "Planejamento, coordenação, programação ou organização técnica, financeira ou administrativa."},
    {"17.04", "Recrutamento, agenciamento, seleção e colocação de mão-de-obra."},
    {"17.05", "Fornecimento de mão-de-obra, mesmo em caráter temporário, inclusive de empregados ou trabalhadores, avulsos ou temporários, contratados pelo prestador de serviço."},
    {"17.06", "Propaganda e publicidade, inclusive promoção de vendas, planejamento de campanhas ou sistemas de publicidade, elaboração de desenhos, textos e demais materiais publicitários."},
    {"17.07", "(VETADO)"},
    {"17.08", "Franquia (franchising)."},
    {"17.09", "Perícias, laudos, exames técnicos e análises técnicas."},
    {"17.10", "Planejamento, organização e administração de feiras, exposições, congressos e congêneres."},
    {"17.11", "Organização de festas e recepções; bufê (exceto o fornecimento de alimentação e bebidas, que fica sujeito ao ICMS)."},
    {"17.12", "Administração em geral, inclusive de bens e negócios de terceiros."},
    {"17.13", "Leilão e congêneres."},
    {"17.14", "Advocacia."},
    {"17.15", "Arbitragem de qualquer espécie, inclusive jurídica."},
    {"17.16", "Auditoria."},
    {"17.17", "Análise de Organização e Métodos."},
    {"17.18", "Atuária e cálculos técnicos de qualquer natureza."},
    {"17.19", "Contabilidade, inclusive serviços técnicos e auxiliares."},
    {"17.20", "Consultoria e assessoria econômica ou financeira."},
    {"17.21", "Estatística."},
    {"17.22", "Cobrança em geral."},
    {"17.23", "Assessoria, análise, avaliação, atendimento, consulta, cadastro, seleção, gerenciamento de informações, administração de contas a receber ou a pagar e em geral, relacionados a operações de faturização (factoring)."},
    {"17.24", "Apresentação de palestras, conferências, seminários e congêneres."},
    {"18.01", "Serviços de regulação de sinistros vinculados a contratos de seguros; inspeção e avaliação de riscos para cobertura de contratos de seguros; prevenção e gerência de riscos seguráveis e congêneres."},
    {"19.01", "Serviços de distribuição e venda de bilhetes e demais produtos de loteria, bingos, cartões, pules ou cupons de apostas, sorteios, prêmios, inclusive os decorrentes de títulos de capitalização e congêneres."},
    {"20.01", "Serviços portuários, ferroportuários, utilização de porto, movimentação de passageiros, reboque de embarcações, rebocador escoteiro, atracação, desatracação, serviços de praticagem, capatazia, armazenagem de qualquer natureza, serviços acessórios, movimentação de mercadorias, serviços de apoio marítimo, de movimentação ao largo, serviços de armadores, estiva, conferência, logística e congêneres."},
    {"20.02", "Serviços aeroportuários, utilização de aeroporto, movimentação de passageiros, armazenagem de qualquer natureza, capatazia, movimentação de aeronaves, serviços de apoio aeroportuários, serviços acessórios, movimentação de mercadorias, logística e congêneres."},
    {"20.03", "Serviços de terminais rodoviários, ferroviários, metroviários, movimentação de passageiros, mercadorias, inclusive suas operações, logística e congêneres."},
    {"21.01", "Serviços de registros públicos, cartorários e notariais."},
    {"22.01", "Serviços de exploração de rodovia mediante cobrança de preço ou pedágio dos usuários, envolvendo execução de serviços de conservação, manutenção, melhoramentos para adequação de capacidade e segurança de trânsito, operação, monitoração, assistência aos usuários e outros serviços definidos em contratos, atos de concessão ou de permissão ou em normas oficiais."},
    {"23.01", "Serviços de programação e comunicação visual, desenho industrial e congêneres."},
    {"24.01", "Serviços de chaveiros, confecção de carimbos, placas, sinalização visual, banners, adesivos e congêneres."},
    {"25.01", "Funerais, inclusive fornecimento de caixão, urna ou esquifes; aluguel de capela; transporte do corpo cadavérico; fornecimento de flores, coroas e outros paramentos; desembaraço de certidão de óbito; fornecimento de véu, essa e outros adornos; embalsamento, embelezamento, conservação ou restauração de cadáveres."},
    {"25.02", "Cremação de corpos e partes de corpos cadavéricos."},
    {"25.03", "Planos ou convênio funerários."},
    {"25.04", "Manutenção e conservação de jazigos e cemitérios."},
    {"26.01", "Serviços de coleta, remessa ou entrega de correspondências, documentos, objetos, bens ou valores, inclusive pelos correios e suas agências franqueadas; courrier e congêneres."},
    {"27.01", "Serviços de assistência social."},
    {"28.01", "Serviços de avaliação de bens e serviços de qualquer natureza."},
    {"29.01", "Serviços de biblioteconomia."},
    {"30.01", "Serviços de biologia, biotecnologia e química."},
    {"31.01", "Serviços técnicos em edificações, eletrônica, eletrotécnica, mecânica, telecomunicações e congêneres."},
    {"32.01", "Serviços de desenhos técnicos."},
    {"33.01", "Serviços de desembaraço aduaneiro, comissários, despachantes e congêneres."},
    {"34.01", "Serviços de investigações particulares, detetives e congêneres."},
    {"35.01", "Serviços de reportagem, assessoria de imprensa, jornalismo e relações públicas."},
    {"36.01", "Serviços de meteorologia."},
    {"37.01", "Serviços de artistas, atletas, modelos e manequins."},
    {"38.01", "Serviços de museologia."},
    {"39.01", "Serviços de ourivesaria e lapidação (quando o material for fornecido pelo tomador do serviço)."},
    {"40.01", "Obras de arte sob encomenda."},
};

// The first two digits are a group and the last two a place in it, with 99 closing each group as
// its "others" entry. The codes must differ as numbers as well as texts, because itemClassList
// keeps only the number for lookup: "0101" becomes 101 and "1101" stays 1101.
const Titled Classes[] = {
    {"0101", "Assinatura de serviços de telefonia"},
    {"0102", "Assinatura de serviços de comunicação de dados"},
    {"0103", "Assinatura de serviços de TV por Assinatura"},
    {"0104", "Assinatura de serviços de provimento à internet"},
    {"0105", "Assinatura de outros serviços de multimídia"},
    {"0199", "Assinatura de outros serviços"},
    {"0201", "Habilitação de serviços de telefonia"},
    {"0202", "Habilitação de serviços de comunicação de dados"},
    {"0203", "Habilitação de TV por Assinatura"},
    {"0204", "Habilitação de serviços de provimento à internet"},
    {"0205", "Habilitação de outros serviços multimídia"},
    {"0299", "Habilitação de outros serviços"},
    {"0301", "Serviço Medido - chamadas locais"},
    {"0302", "Serviço Medido - chamadas interurbanas no Estado"},
    {"0303", "Serviço Medido - chamadas interurbanas para fora do Estado"},
    {"0304", "Serviço Medido - chamadas internacionais"},
    {"0305", "Serviço Medido - Números Especiais (0300/0500/0600/0800/etc.)"},
    {"0306", "Serviço Medido - comunicação de dados"},
    {"0307", "Serviço Medido - chamadas originadas em Roaming"},
    {"0308", "Serviço Medido - chamadas recebidas em Roaming"},
    {"0309", "Serviço Medido - adicional de chamada"},
    {"0310", "Serviço Medido - provimento de acesso à Internet"},
    {"0311", "Serviço Medido - pay-per-view (programação TV)"},
    {"0312", "Serviço Medido - Mensagem SMS"},
    {"0313", "Serviço Medido - Mensagem MMS"},
    {"0314", "Serviço Medido - outros mensagens"},
    {"0315", "Serviço Medido - serviço multimídia"},
    {"0399", "Serviço Medido - outros serviços"},
    {"0401", "Cartão Telefônico - Telefonia Fixa"},
    {"0402", "Cartão Telefônico - Telefonia Móvel"},
    {"0403", "Cartão de Provimento de acesso à internet"},
    {"0404", "Ficha Telefônica"},
    {"0405", "Recarga de Créditos - Telefonia Fixa"},
    {"0406", "Recarga de Créditos - Telefonia Móvel"},
    {"0407", "Recarga de Créditos - Provimento de acesso à Internet"},
    {"0499", "Outras cobranças realizadas de assinantes de plano serviço pré-pago"},
    {"0501", "Serviço Adicional (substituição de número, troca de aparelho, emissão de 2ª via de conta, conta detalhada, etc.)"},
    {"0502", "Serviço Facilidades (identificador de chamadas, caixa postal, transferência temporária, não-perturbe, etc.)"},
    {"0599", "Outros Serviços"},
    {"0601", "Energia Elétrica - Consumo"},
    {"0602", "Energia Elétrica - Demanda"},
    {"0603", "Energia Elétrica - Serviços (Vistoria de unidade consumidora, Aferição de Medidor, Ligação, Religação, Troca de medidor, etc.)"},
    {"0604", "Energia Elétrica - Encargos Emergenciais"},
    {"0605", "Tarifa de Uso dos Sistemas de Distribuição de Energia Elétrica - TUSD - Consumidor Cativo"},
    {"0606", "Tarifa de Uso dos Sistemas de Distribuição de Energia Elétrica - TUSD - Consumidor Livre"},
    {"0607", "Encargos de Conexão"},
    {"0608", "Tarifa de Uso dos Sistemas de Transmissão de Energia Elétrica - TUST - Consumidor Cativo"},
    {"0609", "Tarifa de Uso dos Sistemas de Transmissão de Energia Elétrica - TUST - Consumidor Livre"},
    {"0610", "Subvenção econômica para consumidores da subclasse \"baixa renda\""},
    {"0699", "Energia Elétrica - Outros"},
    {"0701", "Disponibilização de Aparelho Telefônico"},
    {"0702", "Disponibilização de Aparelho Identificador de chamadas"},
    {"0703", "Disponibilização de Modem"},
    {"0704", "Disponibilização de Rack"},
    {"0705", "Disponibilização de Sala/Recinto"},
    {"0706", "Disponibilização de Roteador"},
    {"0707", "Disponibilização de Servidor"},
    {"0708", "Disponibilização de Multiplexador"},
    {"0709", "Disponibilização de Decodificador/Conversor"},
    {"0799", "Outras disponibilizações"},
    {"0801", "Cobrança de Serviços de Terceiros"},
    {"0802", "Cobrança de Seguros"},
    {"0803", "Cobrança de Financiamento de Aparelho/Serviços"},
    {"0804", "Cobrança de Juros de Mora"},
    {"0805", "Cobrança de Multa de Mora"},
    {"0806", "Cobrança de Conta de meses anteriores"},
    {"0807", "Cobrança de Taxa Iluminação Pública"},
    {"0808", "Retenção de ICMS-ST"},
    {"0899", "Outras Cobranças"},
    {"0901", "Dedução relativa a impugnação de serviços"},
    {"0902", "Dedução referente ajuste de conta"},
    {"0903", "Redutor - Energia Elétrica - IN Nº 306/2003 (PIS/COFINS/IRPJ/CSLL)"},
    {"0904", "Dedução relativa à multa pela interrupção de fornecimento"},
    {"0905", "Dedução relativa à distribuição de dividendos Eletrobrás"},
    {"0906", "Dedução relativa à subvenção econômica para consumidores da subclasse \"baixa renda\""},
    {"0999", "Outras deduções"},
    {"1001", "Serviço não medido de serviços de telefonia"},
    {"1002", "Serviço não medido de serviços de comunicação de dados"},
    {"1003", "Serviço não medido de serviços de TV por Assinatura"},
    {"1004", "Serviço não medido de serviços de provimento à internet"},
    {"1005", "Serviço não medido de outros serviços de multimídia"},
    {"1099", "Serviço não medido de outros serviços"},
    {"1101", "Interconexão: Detraf, SMS, MMS"},
    {"1102", "Detrat, Transmissão"},
    {"1103", "Roaming"},
    {"1104", "Exploração Industrial de Linha Dedicada - EILD"},
    {"1199", "Outras Cessões de Meios de Rede"},
};

// The position in the array is the code, and each text also begins with it, so entries can be
// neither reordered nor left out. Entries 3 and 4 are each made of two literals that the language
// joins; a comma lost between two entries would join them in the same way and shift every later
// code by one. originList runs to a fixed count of nine, so a new entry needs that bound raised
// too.
const char* const Origins[] = {
    "0 - Nacional, exceto as indicadas nos códigos 3, 4, 5 e 8;",
    "1 - Estrangeira - Importação direta, exceto a indicada no código 6",
    "2 - Estrangeira - Adquirida no mercado interno, exceto a indicada no código 7",
    "3 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 40% (quarenta por cento) e inferior ou "
    "igual a 70% (setenta por cento);",
    "4 - Nacional, cuja produção tenha sido feita em conformidade com os processos produtivos básicos de que tratam "
    "as legislações citadas nos Ajustes",
    "5 - Nacional, mercadoria ou bem com Conteúdo de Importação inferior ou igual a 40%",
    "6 - Estrangeira - Importação direta, sem similar nacional, constante em lista da CAMEX",
    "7 - Estrangeira - Adquirida no mercado interno, sem similar nacional, constante em lista da CAMEX",
    "8 - Nacional, mercadoria ou bem com Conteúdo de Importação superior a 70% (setenta por cento)",
};

// One product of the DNF table, with the NCM it belongs under. Both numbers are plain integers, so
// the dots of a written NCM are added only when it is shown, as in dnfNcmMismatch.
struct Dnf {
    // The code identifies the row; the NCM does not. Codes 40, 41 and 42 share 27101149, and
    // 38140000 stands under seven codes from 90 to 97. A search by NCM could therefore meet
    // several products, which is why the lookup goes from code to NCM.
    rt::Long code, ncm;
    // The measuring unit as a display text: "litro", "m3", "kg líquido" or "unidade". Nothing here
    // converts between them.
    const char* unit;
    // Not unique either: codes 220 and 221 have the same description and differ only in their NCM.
    const char* description;
};
// The entries are in code order with gaps, so a code is never a position: 10, 15 and 16 are the
// first three. dnfList sorts its own copy, so an entry may be added anywhere, but its code must
// not be in use already, since dnfRow returns the first match.
const Dnf Dnfs[] = {
    {10, 21069010, "litro", "Ex 02 - Concentrados não-alcoólicos para elaboração de bebida refrigerante do capítulo 22"},
    {15, 22071000, "litro", "Álcool etílico não desnaturado, com um teor alcoólico em volume igual ou superior a 80 %"},
    {16, 22072010, "litro", "Álcool etílico desnaturado, com qualquer teor alcoólico"},
    {30, 27071000, "kg líquido", "Benzol"},
    {31, 27072000, "kg líquido", "Toluol"},
    {32, 27073000, "kg líquido", "Xilol"},
    {33, 27074000, "kg líquido", "Naftaleno"},
    {35, 27101110, "kg líquido", "Hexano comercial"},
    {36, 27101121, "kg líquido", "Diisobutileno"},
    {37, 27101129, "kg líquido", "Outras misturas de alquilidenos"},
    {38, 27101130, "kg líquido", "Aguarrás mineral (\"white spirit\")"},
    {39, 27101141, "m3", "Naftas para petroquímica"},
    {40, 27101149, "m3", "Outras naftas"},
    {41, 27101149, "m3", "Rafinado de pirólise"},
    {42, 27101149, "m3", "Rafinado de reforma"},
    {43, 27101159, "m3", "Reformado pesado"},
    {44, 27101911, "m3", "Querosene de aviação"},
    {45, 27101919, "m3", "Outros querosenes"},
    {46, 27101919, "m3", "Iso-Parafinas e N-Parafinas"},
    {48, 27101922, "m3", "Óleos combustíveis, do tipo \"fuel-oil\""},
    {49, 27101999, "kg líquido", "Hexano"},
    {50, 28112100, "kg líquido", "Dióxido de carbono"},
    {60, 29011000, "kg líquido", "Hidrocarbonetos acíclicos saturados"},
    {61, 29021100, "kg líquido", "Cicloexano"},
    {63, 29021990, "kg líquido", "Hidrocarbonetos ciclânicos, ciclênicos ou cicloterpênicos, exceto cicloexano e limoneno"},
    {65, 29022000, "kg líquido", "Benzeno"},
    {66, 29023000, "kg líquido", "Tolueno"},
    {70, 29024100, "kg líquido", "o-Xileno"},
    {71, 29024200, "kg líquido", "m-Xileno"},
    {72, 29024300, "kg líquido", "p-Xileno"},
    {73, 29024400, "kg líquido", "Mistura de isômeros do xileno"},
    {80, 29026000, "kg líquido", "Etilbenzeno"},
    {81, 29027000, "kg líquido", "Cumeno"},
    {82, 29029020, "kg líquido", "Naftaleno"},
    {83, 29029030, "kg líquido", "Antraceno"},
    {85, 29029090, "kg líquido", "Outros hidrocarbonetos cíclicos"},
    {90, 38140000, "kg líquido", "Rafinado de pirólise"},
    {91, 38140000, "kg líquido", "Rafinado de reforma"},
    {92, 38140000, "kg líquido", "Solvente C9"},
    {93, 38140000, "kg líquido", "Solvente C9 dihidrogenado"},
    {94, 38140000, "kg líquido", "Solventes para borracha"},
    {95, 38140000, "kg líquido", "Diluentes de tintas"},
    {97, 38140000, "kg líquido", "Outros solventes alifáticos"},
    {98, 38170010, "kg líquido", "Misturas de alquilbenzenos"},
    {99, 38170020, "kg líquido", "Misturas de alquilnaftalenos"},
    {100, 39011010, "kg líquido", "Polietileno de densidade inferior a 0,94, linear"},
    {101, 39011091, "kg líquido", "Polietileno de densidade inferior a 0,94, com carga"},
    {102, 39011092, "kg líquido", "Polietileno de densidade inferior a 0,94, sem carga"},
    {110, 39012011, "kg líquido", "Polietileno com carga, vulcanizado, de densidade superior a 1,3"},
    {111, 39012019, "kg líquido", "Outros polietilenos com carga, de densidade igual ou superior a 0,94"},
    {112, 39012021, "kg líquido", "Polietileno sem carga, vulcanizado, de densidade superior a 1,3"},
    {113, 39012029, "kg líquido", "Outros polietilenos sem carga, de densidade igual ou superior a 0,94"},
    {120, 39021010, "kg líquido", "Polipropileno, com carga"},
    {121, 39021020, "kg líquido", "Polipropileno, sem carga"},
    {130, 39023000, "kg líquido", "Copolímeros de propileno"},
    {140, 39076000, "kg líquido", "Tereftalato de polietileno (PET)"},
    {150, 39202019, "kg líquido", "Filmes de polímeros de propileno"},
    {151, 39202090, "kg líquido", "Filmes de polímeros de propileno"},
    {160, 39232110, "unidade", "Saco plástico de polietileno, até 1 litro"},
    {161, 39232190, "unidade", "Saco plástico de polietileno, superior a 1 litro"},
    {170, 39233000, "unidade", "Garrafas de plástico"},
    {171, 39233000, "unidade", "Pré-formas ou esboços"},
    {180, 39235000, "unidade", "Tampas plásticas"},
    {181, 39235000, "unidade", "Rolhas plásticas"},
    {182, 39235000, "unidade", "Outros dispositivos de fechamento, de plástico"},
    {190, 45031000, "unidade", "Rolhas de cortiça"},
    {200, 48115122, "unidade", "Embalagens cartonadas para bebidas, em folhas ou rolos impressos compostos por polietileno estratificado com alumínio"},
    {201, 48115923, "unidade", "Embalagens cartonadas para bebidas, em folhas ou rolos impressos compostos por polietileno estratificado com alumínio"},
    {220, 48132000, "kg líquido", "Papel para cigarros"},
    {221, 48139000, "kg líquido", "Papel para cigarros"},
    {300, 55020010, "kg líquido", "Cabo de acetato de celulose"},
    {400, 56012190, "kg líquido", "Artigos de pasta de matérias têxteis"},
    {401, 56012291, "kg líquido", "Cilindros para filtros de cigarros"},
    {500, 70109011, "unidade", "Garrafas de vidro, de capacidade superior a 1 litro"},
    {501, 70109021, "unidade", "Garrafas de vidro, de capacidade superior a 0,33 litros mas não superior a 1 litro"},
    {502, 70109090, "unidade", "Garrafas de vidro, de capacidade inferior ou igual a 0,33 litros"},
    {600, 73102110, "unidade", "Latas de ferro fundido, ferro ou aço"},
    {620, 73102910, "unidade", "Barris de ferro fundido, ferro ou aço, até 50 litros"},
    {700, 76072000, "kg líquido", "Folhas e tiras, delgadas, de alumínio"},
    {710, 76129019, "unidade", "Latas de alumínio"},
    {800, 83091000, "unidade", "Tampas metálicas de cápsulas de coroa"},
    {801, 83099000, "unidade", "Tampas metálicas de cápsulas de rosca"},
};

// Links each label to the old category number and the two-digit item type. Both sides are unique,
// so itemTypeOf and categoryOf undo each other: category 13 gives "03", and "03" gives 13. The
// order is that of the item types and also the order in which the choices are offered. No entry
// uses category 0, which leaves it free to mean "none". Changing a pair changes what the database
// update writes for products of that category.
const std::vector<Category> Categories = {
    {"Mercadoria para Revenda", 1, "00"}, {"Matéria-Prima", 3, "01"},       {"Embalagem", 7, "02"},
    {"Produto em Processo", 13, "03"},    {"Produto Acabado", 2, "04"},     {"Subproduto", 15, "05"},
    {"Produto Intermediário", 6, "06"},   {"Material de Uso e Consumo", 4, "07"},
    {"Ativo Imobilizado", 18, "08"},      {"Serviços", 5, "09"},            {"Outros insumos", 10, "10"},
    {"Outras", 99, "99"},
};

}  // namespace

// The list is built at the first call and then shared. Callers get a reference to the one copy,
// which lives until the program ends, so they may keep it but cannot change it. Rows follow the
// table's order after one blank row.
const std::vector<GeneroRow>& generoList() {
    // The lambda is called on the spot, so the vector can be filled step by step and still be
    // const afterwards. The language runs this initialiser once, even when two threads arrive
    // together.
    static const std::vector<GeneroRow> rows = [] {
        // The blank row has an empty code, so a product without a gênero is found at row 0 instead
        // of being reported as unknown. It also lets the user choose to have none.
        std::vector<GeneroRow> r{{"", ""}};
        // The limit of 120 covers the code and the dash as well: "34 - " takes five characters and
        // leaves 115 for the title, so the long text of chapter 34 is shortened. The cut counts
        // characters and not bytes, because an accented letter takes two bytes in UTF-8 and could
        // otherwise be split. The separate code field is not touched by the cut.
        for (const auto& g : Generos) r.push_back({g.code, cut(std::string(g.code) + " - " + g.title, 120)});
        return r;
    }();
    return rows;
}

// Turns each "item.sub" into one number for storing and searching, while the row's text keeps the
// dotted form. The rows follow the table, and their numbers rise with it from 101 to 4001. Like
// the gênero list it is built once and shared by reference.
const std::vector<CodeRow>& serviceList() {
    static const std::vector<CodeRow> rows = [] {
        // The codes are numbers in this list, so the blank row needs a number of its own and takes
        // BlankRowCode. codeRow treats it like any other row: it is found when that number is
        // looked for.
        std::vector<CodeRow> r{{BlankRowCode, ""}};
        for (const auto& s : Services) {
            // Every code in the table must contain a dot, because the next line reads from the
            // character after it without testing for null.
            const char* dot = std::strchr(s.code, '.');
            // atoi stops at the dot, so "7.02" gives 7 * 100 + 2 = 702 and "14.05" gives 1405. The
            // sub-item must be written with two digits: "4.10" is 410, while "4.1" would be 401
            // and collide with "4.01". A sub-item above 99 would run into the next item's numbers;
            // the highest in the table is 23.
            int code = std::atoi(s.code) * 100 + std::atoi(dot + 1);
            // The prefix "7.02 - " takes seven of the 100 characters and "14.05 - " eight, leaving
            // 93 or 92 for the title. Long services are therefore shown shortened, and the full
            // text stays in the table only.
            r.push_back({code, cut(std::string(s.code) + " - " + s.title, 100)});
        }
        return r;
    }();
    return rows;
}

// Built like the service list, with a blank row in front and numeric codes, but the codes have no
// dot and convert directly. Product rows that store a class number are matched against these
// numbers, never against the displayed text.
const std::vector<CodeRow>& itemClassList() {
    static const std::vector<CodeRow> rows = [] {
        std::vector<CodeRow> r{{BlankRowCode, ""}};
        // atoi reads decimal even with a leading zero, so "0899" is 899 and not a faulty octal
        // number. The zero is lost in the number but stays in the text, which is made from the
        // original code: 101 is shown as "0101 - ...".
        for (const auto& c : Classes) r.push_back({std::atoi(c.code), cut(std::string(c.code) + " - " + c.title, 100)});
        return r;
    }();
    return rows;
}

// This list has no blank row, because 0 is a real origin here. Code and row are therefore the
// same: codeRow on this list gives 0 for 0 and 8 for 8, and -1 for anything else.
const std::vector<CodeRow>& originList() {
    static const std::vector<CodeRow> rows = [] {
        std::vector<CodeRow> r;
        // The bound must equal the number of entries in Origins: a higher one would read past the
        // array, a lower one would drop the last codes. No code is put in front, since the texts
        // already carry it. The present texts all fit within 150 characters, so the cut acts only
        // on a longer one added later.
        for (int i = 0; i < 9; ++i) r.push_back({i, cut(Origins[i], 150)});
        return r;
    }();
    return rows;
}

// Gives the DNF products in ascending code order and without a blank row, so a caller that wants
// to offer "none" must handle it apart. dnfRow hands out pointers into this vector, which stay
// valid because it is never changed after it is built.
const std::vector<DnfRow>& dnfList() {
    static const std::vector<DnfRow> rows = [] {
        std::vector<DnfRow> r;
        // The description goes in whole and without its code; unlike the other lists, nothing here
        // is joined or cut.
        for (const auto& d : Dnfs) r.push_back({d.code, d.ncm, d.unit, d.description});
        // std::sort may swap rows that compare equal, so the order is fully fixed only because no
        // two codes are the same.
        std::sort(r.begin(), r.end(), [](const DnfRow& a, const DnfRow& b) { return a.code < b.code; });
        return r;
    }();
    return rows;
}

// Gives the row of a stored gênero in generoList by searching from the top. " 04 " is trimmed to
// "04" and found at row 5: the blank row is 0 and "00" is 1. The comparison is by text, so "4"
// without its zero is not found. A blank value gives row 0, the blank row, while an unknown code
// gives -1.
int generoRow(std::string_view stored) {
    std::string code = trimmed(stored);
    const auto& rows = generoList();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code) return static_cast<int>(i);
    // Kept apart from 0 so that a caller can tell an unknown code from a blank one. It must be
    // tested before it is used as an index.
    return -1;
}

// Gives the row of a stored service code in serviceList. The text holds the joined number and not
// the dotted code, so "702" leads to the row shown as "7.02 - ...". Going through a number makes
// "702", "0702" and "702.00" the same service, which a comparison of texts would not.
int serviceRow(std::string_view stored) {
    std::string text = trimmed(stored);
    char* end = nullptr;
    // strtod reads as much of the beginning as forms a number and leaves `end` at the first
    // character it did not use. Anything after the number is ignored, so "702 x" still counts as
    // 702.
    double v = std::strtod(text.c_str(), &end);
    // When `end` has not moved there was no number at all, and such a text is handled like an
    // empty one, as code 0. The lowest service code is 101, so 0 can never select a service by
    // mistake.
    if (text.empty() || end == text.c_str()) v = 0;
    // The cast drops any decimals, and codeRow does the search, so an unlisted number comes back
    // as -1.
    return codeRow(serviceList(), static_cast<rt::Long>(v));
}

// Searches any of the numeric lists and gives the position of the first row with the code, or -1.
// The list must be the one the code belongs to, because the numbers overlap: 101 is service "1.01"
// in one and class "0101" in another, and both searches would succeed. The blank row is matched
// like the rest, by its own code.
int codeRow(const std::vector<CodeRow>& list, rt::Long code) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code) return static_cast<int>(i);
    // No row has the code. Row 0 cannot stand for this, as it is the blank row in two of the lists
    // and a real origin in the third.
    return -1;
}

// Finds a DNF product by its code and gives null when there is none, so callers must test before
// reading it. The row belongs to the shared list: it is not to be freed, and it stays valid until
// the program ends.
const DnfRow* dnfRow(rt::Long code) {
    // The loop variable has to be a reference. With a copy, the address returned would be that of
    // a local variable that is gone once the function returns.
    for (const auto& d : dnfList())
        if (d.code == code) return &d;
    return nullptr;
}

// The counterpart of serviceRow: 1405 is stored as "1405", with no dot and no padding, and
// serviceRow reads it back to the same row. A change to the form written here must be matched in
// the reading there.
std::string serviceStored(int code) { return std::to_string(code); }

// Takes the gênero from the NCM, whose first two digits are the chapter. 22071000 gives "22",
// which generoRow finds in the list. The NCM must have at most eight digits; a longer number would
// still give its first two, but they would not be the chapter.
std::string generoOfNcm(rt::Long ncm) {
    // Zero means that no NCM is given. Without this test it would be padded to "00000000" and
    // yield "00", the gênero of services, instead of nothing.
    if (ncm == 0) return {};
    char buf[16];
    // The padding brings back the leading zero that a number cannot hold: 4012010 becomes
    // "04012010" and gives "04", where the bare digits would give "40". The cast makes the
    // argument fit %ld whatever type rt::Long is, and snprintf keeps within the buffer.
    std::snprintf(buf, sizeof buf, "%08ld", static_cast<long>(ncm));
    return std::string(buf, 2);
}

// Compares a product's NCM with the one its DNF code requires, and gives the message to show or an
// empty text when there is nothing to say. Code 10 with NCM 21069010 gives an empty text; with
// 22071000 it gives a message naming 2106.90.10. It shows nothing itself, so the caller decides
// whether the mismatch stops the user.
std::string dnfNcmMismatch(rt::Long ncm, rt::Long dnfCode) {
    // Code 0 means that the product has no DNF code, so the search is left out and the pointer
    // stays null.
    const DnfRow* d = dnfCode ? dnfRow(dnfCode) : nullptr;
    // A code that is not in the table ends here too, with an empty text. An empty result therefore
    // means "no mismatch found" and does not prove that the code exists. A product with a known
    // DNF code but NCM 0 does count as a mismatch.
    if (!d || d->ncm == ncm) return {};
    char buf[16];
    // The number is padded to eight digits because the positions used below are counted from the
    // left; a shorter text would put the dots in the wrong places, and substr throws when it
    // starts beyond the end.
    std::snprintf(buf, sizeof buf, "%08ld", static_cast<long>(d->ncm));
    std::string n(buf);
    // Splits the digits into four, two and two: 38140000 is shown as 3814.00.00.
    return "Código NCM não é compativel com codigo do produto informado para gerar a DNF!|Código NCM pela DNF: " +
           n.substr(0, 4) + "." + n.substr(4, 2) + "." + n.substr(6, 2);
}

// Hands out the same table that the conversions and choice lists below work from, so a screen
// built from it cannot disagree with them.
const std::vector<Category>& categories() { return Categories; }

// Gives the item type for an old category number: 3 gives "01" and 99 gives "99". The result keeps
// its leading zero and so can be written to the database as it is.
std::string itemTypeOf(int categ) {
    for (const auto& c : Categories)
        if (c.categ == categ) return c.tipo;
    // An unlisted category, 0 included, gives an empty text and no default type. The type run of
    // the database update relies on this to skip such products instead of writing a guess.
    return {};
}

// The way back from an item type to the category: "01" gives 3 and " 10 " gives 10 after trimming.
// The comparison is by text, so "1" is not taken for "01".
int categoryOf(std::string_view tipo) {
    std::string t = trimmed(tipo);
    for (const auto& c : Categories)
        if (t == c.tipo) return c.categ;
    // Reached for a blank or unknown type. As no category has the number 0, the caller can tell it
    // from a real one.
    return 0;
}

// Builds the text a drop list takes: each label is followed by "|#" and the value stored when it
// is chosen. It begins "Mercadoria para Revenda|#1|Matéria-Prima|#3", in the table's order. A
// label must not contain "|" itself, as that would be read as the start of another part.
std::string categoryChoices() {
    std::string s;
    // The bar goes in front of every entry but the first, because s is still empty only then; one
    // at the start or end would add an empty choice. The label is made a std::string since two
    // plain character pointers cannot be added.
    for (const auto& c : Categories) s += (s.empty() ? "" : "|") + std::string(c.label) + "|#" + std::to_string(c.categ);
    return s;
}

// Offers the same labels in the same order as categoryChoices, but the value stored is the item
// type. It suits a field that holds the two-digit type, while the other suits one that holds the
// category number; exchanging them would store "3" where "01" is meant.
std::string itemTypeChoices() {
    std::string s;
    // The type is added as text and not through a number, so the value stays "#00" or "#01" with
    // its zero, in the form that categoryOf compares.
    for (const auto& c : Categories) s += (s.empty() ? "" : "|") + std::string(c.label) + "|#" + c.tipo;
    return s;
}

}  // namespace products
