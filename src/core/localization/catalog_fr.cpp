// French texts. The recommendation texts write the apostrophe as U+2019, the device messages
// and the screen labels as the plain ASCII apostrophe.
// Same keys, same order in all three tables: the catalog test checks it.

#include "core/localization/catalog.h"

namespace {

// clang-format off: one entry per line, so the tables line up key by key.
constexpr CatalogEntry entries[] = {
    {u"language", u"Langue"},
    {u"language_es", u"Espagnol"},
    {u"language_en", u"Anglais"},
    {u"language_fr", u"Français"},
    {u"apply_url", u"Appliquer l'URL"},
    {u"reconnect", u"Reconnecter"},
    {u"simulate_data", u"Simuler des données"},
    {u"stop", u"Arrêter"},
    {u"connecting", u"Connexion"},
    {u"connected", u"Connecté"},
    {u"disconnected", u"Déconnecté"},
    {u"error", u"Erreur"},
    {u"interpretation_mode", u"Mode d'interprétation"},
    {u"interpretation_description", u"La même disposition physique des capteurs NTC et de pression prend un sens différent selon que la personne est assise ou allongée."},
    {u"seated", u"Assis"},
    {u"supine", u"Allongé"},
    {u"pressure_max", u"Pression maximale"},
    {u"average", u"Moyenne"},
    {u"clinical_temp_max", u"Temp. clinique max."},
    {u"last_reading", u"Dernière lecture"},
    {u"no_reading", u"Aucune lecture"},
    {u"pressure_map", u"Carte de pression 8x8"},
    {u"pressure_seated_subtitle", u"Zone active de 40 x 40 cm · vue en position assise"},
    {u"pressure_supine_subtitle", u"Zone active de 40 x 40 cm · vue en décubitus dorsal"},
    {u"cell_value", u"Cellule {cell} : {value}"},
    {u"low_scale", u"0 faible"},
    {u"mid_scale", u"2048 moyen"},
    {u"high_scale", u"4095 élevé"},
    {u"thermal_summary", u"Résumé thermique"},
    {u"alerts", u"{count} alertes"},
    {u"clinical_count", u"{count}/5 cliniques"},
    {u"temperature_detail", u"Détail des températures NTC"},
    {u"temperature_subtitle", u"5 capteurs cliniques + 1 référence ambiante ({posture})"},
    {u"smart_recommendations", u"Recommandations intelligentes"},
    {u"recommendation_seated_subtitle", u"Interprétation en position assise"},
    {u"recommendation_supine_subtitle", u"Interprétation en décubitus dorsal"},
    {u"points_threshold", u"Points >3500"},
    {u"sequence", u"Séquence"},
    {u"zone", u"Zone"},
    {u"risk", u"Risque {level}"},
    {u"risk_low", u"Vert"},
    {u"risk_medium", u"Jaune"},
    {u"risk_high", u"Rouge"},
    {u"history_trends", u"Historique et tendances"},
    {u"history_subtitle", u"Pression relative et évolution thermique préventive"},
    {u"history_incomplete", u"Il n'y a pas encore assez de données pour compléter cette fenêtre."},
    {u"history_waiting", u"En attente de lectures pour démarrer l'historique."},
    {u"trend_by_sensor", u"Tendance par capteur NTC"},
    {u"average_pressure", u"Pression moyenne"},
    {u"sustained_load", u"Charge soutenue relative"},
    {u"persistent_zone", u"Zone la plus persistante"},
    {u"no_persistent_load", u"Aucune charge persistante"},
    {u"row_column", u"Ligne {row}, colonne {column}"},
    {u"temperature_change", u"Variation {change} °C"},
    {u"calibration_note", u"Les lectures relatives nécessitent un étalonnage pour une interprétation clinique. Les tendances thermiques sont des signaux complémentaires, pas des diagnostics."},
    {u"trend_insufficient", u"Données insuffisantes"},
    {u"trend_stable", u"Température stable"},
    {u"trend_elevated", u"Température élevée"},
    {u"trend_low", u"Température basse"},
    {u"trend_rising", u"En hausse"},
    {u"trend_dropping", u"En baisse"},
    {u"trend_rapid_rise", u"Hausse rapide"},
    {u"trend_rapid_drop", u"Baisse rapide"},
    {u"preventive_elevated", u"Zone de température élevée : à examiner avec la pression soutenue."},
    {u"preventive_low", u"Zone anormalement froide : vérifiez la pression, le confort et l'état de la peau."},
    {u"preventive_rapid_drop", u"Baisse rapide : observez la variation locale et vérifiez le positionnement."},
    {u"preventive_rapid_rise", u"Hausse rapide : à surveiller avec la pression et l'état de la peau."},
    {u"preventive_wait", u"Maintenez la lecture active quelques minutes pour calculer sa tendance."},
    {u"preventive_default", u"Tendance complémentaire ; elle ne constitue pas un diagnostic."},
    {u"mock_scenarios", u"Scénarios de test"},
    {u"snapshot", u"Instantané"},
    {u"mock_empty", u"Vide"},
    {u"mock_supine", u"Décubitus dorsal"},
    {u"mock_left", u"Charge à gauche"},
    {u"mock_right", u"Charge à droite"},
    {u"mock_hotspot", u"Point critique"},
    {u"mock_rolling", u"Mouvement"},
    {u"zone_no_reading", u"aucune lecture"},
    {u"zone_sacrum_coccyx", u"sacrum / coccyx"},
    {u"zone_left_ischium", u"ischion gauche"},
    {u"zone_right_ischium", u"ischion droit"},
    {u"zone_left_thigh", u"cuisse gauche"},
    {u"zone_right_thigh", u"cuisse droite"},
    {u"zone_sacrum", u"sacrum"},
    {u"zone_left_pelvis", u"bassin gauche / région fessière"},
    {u"zone_right_pelvis", u"bassin droit / région fessière"},
    {u"zone_left_posterior_thigh", u"face postérieure de la cuisse gauche"},
    {u"zone_right_posterior_thigh", u"face postérieure de la cuisse droite"},
    {u"seated_ntc_short_1", u"Cuisse gauche"},
    {u"seated_ntc_short_2", u"Cuisse droite"},
    {u"seated_ntc_short_3", u"Ischion gauche"},
    {u"seated_ntc_short_4", u"Ischion droit"},
    {u"seated_ntc_short_5", u"Sacrum"},
    {u"seated_ntc_short_6", u"Ambiante"},
    {u"seated_ntc_full_1", u"NTC1 · Cuisse gauche"},
    {u"seated_ntc_full_2", u"NTC2 · Cuisse droite"},
    {u"seated_ntc_full_3", u"NTC3 · Ischion gauche"},
    {u"seated_ntc_full_4", u"NTC4 · Ischion droit"},
    {u"seated_ntc_full_5", u"NTC5 · Sacrum / coccyx"},
    {u"seated_ntc_full_6", u"NTC6 · Référence ambiante"},
    {u"supine_ntc_short_1", u"Cuisse post. gauche"},
    {u"supine_ntc_short_2", u"Cuisse post. droite"},
    {u"supine_ntc_short_3", u"Bassin gauche"},
    {u"supine_ntc_short_4", u"Bassin droit"},
    {u"supine_ntc_short_5", u"Sacrum"},
    {u"supine_ntc_short_6", u"Ambiante"},
    {u"supine_ntc_full_1", u"NTC1 · Face postérieure de la cuisse gauche"},
    {u"supine_ntc_full_2", u"NTC2 · Face postérieure de la cuisse droite"},
    {u"supine_ntc_full_3", u"NTC3 · Bassin gauche / région fessière"},
    {u"supine_ntc_full_4", u"NTC4 · Bassin droit / région fessière"},
    {u"supine_ntc_full_5", u"NTC5 · Sacrum"},
    {u"supine_ntc_full_6", u"NTC6 · Référence ambiante"},
    {u"rec_skin_title", u"Vérifier la peau"},
    {u"rec_skin_action", u"Évaluer une hyperémie"},
    {u"rec_skin_message", u"Un capteur NTC dépasse {temperature}. Vérifiez la coloration, l’humidité et la température locale au niveau de {zone} avant de continuer."},
    {u"rec_prolonged_title", u"Alerte de pression"},
    {u"rec_prolonged_action", u"Décharger la zone critique"},
    {u"rec_prolonged_message_seated", u"Des points sont restés au-dessus de {threshold} pendant plusieurs mesures. La zone principale est {zone}. Repositionnez l’appui assis et soulagez la pression avec le coussin ou la surface de support."},
    {u"rec_prolonged_message_supine", u"Des points sont restés au-dessus de {threshold} pendant plusieurs mesures. La zone principale est {zone}. Redistribuez l’appui avec un changement de position, une cale ou un oreiller, puis confirmez une nouvelle mesure."},
    {u"rec_right_title_seated", u"Décharger le côté droit"},
    {u"rec_right_title_supine", u"Redistribuer vers la gauche"},
    {u"rec_right_action_seated", u"Se pencher ou prendre davantage appui vers la gauche"},
    {u"rec_right_action_supine", u"Réduire la pression sur l’hémibassin droit"},
    {u"rec_right_message_seated", u"La pression est concentrée sur le côté droit de la matrice. Déchargez brièvement ce côté ou ajustez la posture, puis confirmez une nouvelle mesure."},
    {u"rec_right_message_supine", u"La pression est concentrée sur le côté droit de la matrice. Effectuez un léger changement de position vers la gauche, puis confirmez une nouvelle mesure."},
    {u"rec_left_title_seated", u"Décharger le côté gauche"},
    {u"rec_left_title_supine", u"Redistribuer vers la droite"},
    {u"rec_left_action_seated", u"Se pencher ou prendre davantage appui vers la droite"},
    {u"rec_left_action_supine", u"Réduire la pression sur l’hémibassin gauche"},
    {u"rec_left_message_seated", u"La pression est concentrée sur le côté gauche de la matrice. Déchargez brièvement ce côté ou ajustez la posture, puis confirmez une nouvelle mesure."},
    {u"rec_left_message_supine", u"La pression est concentrée sur le côté gauche de la matrice. Effectuez un léger changement de position vers la droite, puis confirmez une nouvelle mesure."},
    {u"rec_elevated_title", u"Pression élevée"},
    {u"rec_elevated_action_seated", u"Ajuster le soutien en position assise"},
    {u"rec_elevated_action_supine", u"Ajuster le soutien en décubitus dorsal"},
    {u"rec_elevated_message_seated", u"Une pression élevée est détectée au niveau de {zone}. Si elle persiste, déchargez le poids, corrigez la posture et vérifiez le coussin."},
    {u"rec_elevated_message_supine", u"Une pression élevée est détectée au niveau de {zone}. Si elle persiste, changez l’appui, utilisez une cale ou un oreiller et vérifiez le rembourrage."},
    {u"rec_wait_title", u"En attente de mesures"},
    {u"rec_wait_action", u"Vérifier les capteurs"},
    {u"rec_wait_pressure", u"La carte de pression transmet, mais les capteurs NTC cliniques ne fournissent pas encore de mesures valides. Vérifiez le montage, le diviseur de 6.8 kΩ et le câblage."},
    {u"rec_wait_empty", u"Le module ESP32 est actif, mais il ne fournit encore aucune mesure valide de pression ou de température. Vérifiez le tapis, les capteurs NTC et le module ADS1115."},
    {u"rec_safe_title", u"État sûr"},
    {u"rec_safe_action", u"Poursuivre la surveillance"},
    {u"rec_safe_message_seated", u"La pression moyenne est faible et les températures sont inférieures à {temperature}. Continuez à surveiller la posture et la durée en position assise."},
    {u"rec_safe_message_supine", u"La pression moyenne est faible et les températures sont inférieures à {temperature}. Continuez à surveiller l’appui sacro-pelvien et les changements de position."},
    {u"rec_monitor_title", u"Surveillance préventive"},
    {u"rec_monitor_action", u"Examiner la tendance"},
    {u"rec_monitor_message_seated", u"Les valeurs restent dans une plage acceptable, mais les tendances de pression et de température doivent être observées. Si la charge se concentre, ajustez la position assise avant tout inconfort."},
    {u"rec_monitor_message_supine", u"Les valeurs restent dans une plage acceptable, mais les tendances de pression et de température doivent être observées. Si l’appui se concentre, redistribuez la position avant que la zone ne s’échauffe."},
    {u"socket_timeout", u"L'ESP32 ne répond pas. Utilisez la simulation ou Reconnecter lorsqu'il est disponible."},
    {u"invalid_url", u"URL invalide. Utilisez ws://192.168.4.1:81 ou ws://127.0.0.1:81"},
    {u"socket_unavailable", u"Connexion à l'ESP32 impossible. Vérifiez le Wi-Fi/l'IP ou utilisez la simulation."},
    {u"socket_error", u"Connexion ESP32 indisponible : {error}"},
    {u"invalid_json", u"Le JSON doit être un objet."},
    {u"discarded_data", u"Donnée ignorée : {error}"},
    {u"no_active_socket", u"Aucun WebSocket actif pour envoyer des commandes."},
    {u"command_error", u"Impossible d'envoyer la commande : {error}"},
    {u"interactive_demo", u"Démonstration interactive"},
    {u"interactive_demo_description", u"Explorez la pression, la température, les tendances et les recommandations avec des données simulées."},
    // Keys added after the original 158 go below, each feature in its own group, in the same
    // order in all three tables.

    // [bedside] Bedside safety: stale data, simulation banner, link errors, text fitting.
    // [end bedside]

    // [readable] Readable at the bedside: labels, contrast, window and keyboard.
    // [end readable]

    // [care] Repositioning care: turn countdown, zone time at pressure, alerts, care log.
    // [end care]

    // [load] Load figures and trend charts.
    // [end load]

    // [desktop] Settings, command line, accessibility, night theme.
    // [end desktop]

    // [recording] Recording, replay, export and shift report.
    // [end recording]
};
// clang-format on

} // namespace

// The span and the string views in it point at constant data that lives as long as the program, so
// the index built over this table can keep views instead of copies. A key absent here is looked up
// in the Spanish table, but an entry with empty text counts as found and shows as empty.
// Placeholder names must match the caller's parameter names exactly: with count 3, "{count}/5
// cliniques" becomes "3/5 cliniques", while a misspelt name stays on screen, braces included.
std::span<const CatalogEntry> frenchCatalog()
{
    // The span takes its length from the array, so a new entry needs no change here. Before
    // removing or renaming a key, note that some are assembled at run time and a search for the
    // whole key finds no caller: languageName() appends the code to "language_", and the sensor
    // labels join posture, kind and index + 1, so the seated short label of index 2 reads
    // "seated_ntc_short_3". If a key appeared twice, the index would keep the later text.
    return entries;
}
